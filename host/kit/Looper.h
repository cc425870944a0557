// Loopers: objects with a message queue served by one thread, which calls
// DispatchMessage for every message under the looper's lock.
//
// A plain BLooper has its own thread, started by Run. Windows and the
// application are served by the kit's interface thread instead (the thread
// that runs BApplication::Run), as the window system wants all its work on
// one thread; for the code that uses them the rules are the same.
//
// A new looper is locked by the thread that made it; Run unlocks it. Until
// then the other threads wait for it at a gate rather than at its mutex, so
// making a looper while holding another looper's lock does not order the two
// locks (a lock-order checker sees no order, and none is needed: nobody else
// can hold the new one).
//
// Quit must be called with the looper locked: it ends the loop and deletes
// the object (from its own thread after the current message, from another
// thread at once, after the looper's thread has finished its current
// message).
//
// Threads: PostMessage, Lock and Unlock may be called from any thread.
#pragma once

#include "host/kit/Message.h"
#include "host/kit/SupportDefs.h"

class BLooper {
  public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
                     int32 portCapacity = 200);
    virtual ~BLooper();
    BLooper(const BLooper&) = delete;
    BLooper& operator=(const BLooper&) = delete;

    virtual void MessageReceived(BMessage* message);
    // B_QUIT_REQUESTED arrives here first: when QuitRequested says true the
    // looper quits. Everything else goes to MessageReceived.
    virtual void DispatchMessage(BMessage* message);
    virtual bool QuitRequested();
    // Starts serving the queue and unlocks. The thread id (-1 for loopers of
    // the interface thread).
    virtual thread_id Run();
    virtual void Quit();

    // Queues a copy. B_BAD_VALUE once the looper is quitting, B_WOULD_BLOCK
    // when the queue is full.
    status_t PostMessage(uint32 what);
    status_t PostMessage(const BMessage* message);

    // Recursive. False when the looper is gone or quitting.
    bool Lock();
    void Unlock();
    // Held by the calling thread.
    bool IsLocked() const;

    // The message being dispatched (valid during DispatchMessage).
    BMessage* CurrentMessage() const { return mCurrentMessage; }
    const char* Name() const;
    thread_id Thread() const;
    // The looper's handle for messengers: stays unique after deletion.
    int32 Token() const { return mToken; }

  protected:
    struct ServedByInterfaceThread {};
    // A looper whose queue the interface thread serves (windows, application).
    BLooper(const char* name, int32 portCapacity, ServedByInterfaceThread);
    // Dispatches one message under the lock, as CurrentMessage.
    void DispatchOne(BMessage* message);
    // Called with the lock still held when its last level is about to go.
    virtual void LastUnlock() {}

    BMessage* mCurrentMessage = nullptr;

  private:
    friend struct LooperAccess;
    struct State;
    State* mState;
    int32 mToken;
};

// Sends messages to a looper that may have gone away.
class BMessenger {
  public:
    BMessenger() = default;
    explicit BMessenger(const BLooper* looper) : mToken(looper ? looper->Token() : -1) {}
    bool IsValid() const;
    // B_BAD_VALUE when the looper is gone.
    status_t SendMessage(uint32 what) const;
    status_t SendMessage(const BMessage* message) const;
    int32 Token() const { return mToken; }

  private:
    int32 mToken = -1;
};
