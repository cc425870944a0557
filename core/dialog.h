// Start-up stub of the dialogs: registers the (empty) dialog exit hook.
#pragma once

int DialogInit(); // always 0
void dialogQuit();
