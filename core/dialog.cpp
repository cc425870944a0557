// The dialogs need no start-up work; their exit hook has nothing to undo.
#include "core/dialog.h"

#include "core/util.h"

int DialogInit() {
    OnQuit(dialogQuit);
    return 0;
}

void dialogQuit() {}
