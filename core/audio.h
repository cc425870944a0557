// Sound output is not emulated: the start-up stub reports it and switches
// the `sound` setting off.
#pragma once

int AudioInit(); // always -1
