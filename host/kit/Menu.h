// Pop-up menus: a list of items, each with a label, an optional key label
// shown beside it (like "F2") and a message, or a submenu. Go shows the menu
// at a screen point and returns at once; the chosen item's message is then
// posted to the item's target (the menu's target by default). Nothing is
// sent when the menu is dismissed. An item can be marked (a check mark, or
// a radio mark in a menu in radio mode).
#pragma once

#include "host/kit/Looper.h"
#include "host/kit/Point.h"

#include <memory>
#include <string>
#include <vector>

class BPopUpMenu;

class BMenuItem {
  public:
    // Takes the message; a null label makes a separator.
    BMenuItem(const char* label, BMessage* message, const char* keyLabel = nullptr);
    // An item that opens a submenu (taken), labelled with its name.
    explicit BMenuItem(BPopUpMenu* submenu);
    ~BMenuItem();
    BMenuItem(const BMenuItem&) = delete;
    BMenuItem& operator=(const BMenuItem&) = delete;

    const char* Label() const { return mLabel.c_str(); }
    const char* KeyLabel() const { return mKeyLabel.c_str(); }
    BMessage* Message() const { return mMessage; }
    bool IsSeparator() const { return mSeparator; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }
    void SetMarked(bool marked) { mMarked = marked; }
    bool IsMarked() const { return mMarked; }
    BPopUpMenu* Submenu() const { return mSubmenu.get(); }
    void SetTarget(const BLooper* target) { mTarget = BMessenger(target); }
    BMessenger Target() const { return mTarget; }
    // Posts the item's message to its target.
    void Invoke() const;

  private:
    friend class BPopUpMenu;
    std::string mLabel, mKeyLabel;
    BMessage* mMessage;
    bool mSeparator;
    bool mEnabled = true;
    bool mMarked = false;
    std::unique_ptr<BPopUpMenu> mSubmenu;
    BMessenger mTarget;
};

class BPopUpMenu {
  public:
    explicit BPopUpMenu(const char* name);
    ~BPopUpMenu();
    BPopUpMenu(const BPopUpMenu&) = delete;
    BPopUpMenu& operator=(const BPopUpMenu&) = delete;

    // Takes the item.
    void AddItem(BMenuItem* item);
    void AddSeparatorItem();
    int32 CountItems() const { return int32(mItems.size()); }
    BMenuItem* ItemAt(int32 index) const;
    // Targets every item that has none yet, in the submenus too.
    void SetTargetForItems(const BLooper* target);
    // Radio mode: the marked item shows a radio mark rather than a check.
    void SetRadioMode(bool on) { mRadioMode = on; }
    bool IsRadioMode() const { return mRadioMode; }
    // Shows the menu (interface thread); returns at once.
    void Go(BPoint screenWhere);
    const char* Name() const { return mName.c_str(); }

  private:
    std::string mName;
    std::vector<std::unique_ptr<BMenuItem>> mItems;
    bool mRadioMode = false;
};
