/*
 * Builds pop-up menus as a tree and hands it to the backend to show. A menu owns its items, and an
 * item owns its message and its submenu, so deleting the top menu frees everything.
 */
#include "host/kit/Menu.h"

#include "host/kit/Backend.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, const char* keyLabel)
    : mLabel(label ? label : ""), mKeyLabel(keyLabel ? keyLabel : ""), mMessage(message),
      mSeparator(label == nullptr) {}

// The separator flag is false even when the submenu's name is empty; only a null label in the
// other constructor sets it.
BMenuItem::BMenuItem(BPopUpMenu* submenu)
    : mLabel(submenu ? submenu->Name() : ""), mMessage(nullptr), mSeparator(false),
      mSubmenu(submenu) {}

BMenuItem::~BMenuItem() {
    delete mMessage;
}

void BMenuItem::Invoke() const {
    if (mMessage && mEnabled && !mSeparator) mTarget.SendMessage(mMessage);
}

BPopUpMenu::BPopUpMenu(const char* name) : mName(name ? name : "") {}

BPopUpMenu::~BPopUpMenu() = default;

void BPopUpMenu::AddItem(BMenuItem* item) {
    if (item) mItems.emplace_back(item);
}

void BPopUpMenu::AddSeparatorItem() {
    mItems.emplace_back(new BMenuItem(nullptr, nullptr));
}

BMenuItem* BPopUpMenu::ItemAt(int32 index) const {
    return index >= 0 && index < CountItems() ? mItems[index].get() : nullptr;
}

// Items whose target token is not negative keep their target, but their submenus are still
// visited. Items added after this call are not reached.
void BPopUpMenu::SetTargetForItems(const BLooper* target) {
    for (auto& item : mItems) {
        if (item->mTarget.Token() < 0) item->SetTarget(target);
        if (item->mSubmenu) item->mSubmenu->SetTargetForItems(target);
    }
}

void BPopUpMenu::Go(BPoint screenWhere) {
    kit::backend::ShowMenu(this, screenWhere);
}
