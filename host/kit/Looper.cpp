#include "host/kit/Looper.h"

#include "host/kit/Backend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

struct BLooper::State {
    std::string name;
    bool servedByInterface = false;
    size_t capacity = 200;

    std::mutex queueMutex;
    std::condition_variable queueCv;
    std::deque<BMessage*> queue;    // guarded by queueMutex
    bool dispatchScheduled = false; // an interface-thread pass is pending (queueMutex)
    std::atomic<bool> quitting{false};

    // The looper's lock: recursive, with its holder and depth.
    std::recursive_mutex lock;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // touched only by the owner

    // From construction to its maker's last unlock the looper is locked by
    // its maker without the mutex: the other threads wait at this gate
    // instead. So a looper made while its maker holds another looper's lock
    // (a window made in a window's message) orders no locks: nobody can
    // reach the new one's mutex before the maker lets it go.
    std::atomic<bool> gated{true};
    std::mutex gateMutex;
    std::condition_variable gateCv;

    std::thread thread;                     // own-thread loopers after Run
    std::atomic<std::thread::id> serving{}; // the thread inside DispatchMessage
    bool quitFromDispatch = false;          // Quit was called by the dispatch itself
};

namespace {

std::mutex gRegistryMutex;
std::unordered_map<int32, BLooper*> gLoopers; // by token
std::unordered_map<const BLooper*, int32> gTokens;
int32 gNextToken = 1;

BLooper* FindLooper(int32 token) {
    std::lock_guard<std::mutex> guard(gRegistryMutex);
    auto it = gLoopers.find(token);
    return it == gLoopers.end() ? nullptr : it->second;
}

} // namespace

// Access for the kit's own code (messengers, the interface thread's passes).
struct LooperAccess {
    static status_t Post(int32 token, const BMessage* message);
    static void ServeQueue(int32 token);
    static void OwnThreadLoop(BLooper* looper);
    // Gives up the calling owner's levels down to `keep`.
    static void Release(BLooper::State* st, int keep);
    static void OpenGate(BLooper::State* st);
};

void LooperAccess::OpenGate(BLooper::State* st) {
    {
        std::lock_guard<std::mutex> guard(st->gateMutex);
        st->gated = false;
    }
    st->gateCv.notify_all();
}

void LooperAccess::Release(BLooper::State* st, int keep) {
    // Counted first: once a level of the mutex goes, depth is another
    // thread's.
    for (int levels = st->depth - keep; levels > 0; --levels) {
        const bool last = --st->depth == 0;
        if (last) st->owner = std::thread::id();
        if (st->gated) {
            if (last) OpenGate(st);
        } else {
            st->lock.unlock();
        }
    }
}

BLooper::BLooper(const char* name, int32 /*priority*/, int32 portCapacity) : mState(new State) {
    mState->name = name ? name : "";
    mState->capacity = portCapacity > 0 ? size_t(portCapacity) : 1;
    {
        std::lock_guard<std::mutex> guard(gRegistryMutex);
        mToken = gNextToken++;
        gLoopers[mToken] = this;
        gTokens[this] = mToken;
    }
    // Locked by its maker, through the gate (see State).
    mState->owner = std::this_thread::get_id();
    mState->depth = 1;
}

BLooper::BLooper(const char* name, int32 portCapacity, ServedByInterfaceThread)
    : BLooper(name, B_NORMAL_PRIORITY, portCapacity) {
    mState->servedByInterface = true;
}

BLooper::~BLooper() {
    {
        std::lock_guard<std::mutex> guard(gRegistryMutex);
        gLoopers.erase(mToken);
        gTokens.erase(this);
    }
    mState->quitting = true;
    if (mState->thread.joinable() && mState->thread.get_id() != std::this_thread::get_id()) {
        mState->queueCv.notify_all();
        mState->thread.join();
    }
    for (BMessage* m : mState->queue)
        delete m;
    // Whoever still holds the lock (the quitting caller) gives it up here.
    if (mState->owner.load() == std::this_thread::get_id()) LooperAccess::Release(mState, 0);
    delete mState;
}

const char* BLooper::Name() const {
    return mState->name.c_str();
}

thread_id BLooper::Thread() const {
    return mState->servedByInterface ? -1 : mToken;
}

void BLooper::MessageReceived(BMessage*) {}

void BLooper::DispatchMessage(BMessage* message) {
    if (message->what == B_QUIT_REQUESTED) {
        if (QuitRequested()) Quit();
        return;
    }
    MessageReceived(message);
}

bool BLooper::QuitRequested() {
    return true;
}

bool BLooper::Lock() {
    {
        std::lock_guard<std::mutex> guard(gRegistryMutex);
        if (!gTokens.count(this)) return false;
    }
    const bool mine = mState->owner.load() == std::this_thread::get_id();
    if (!mine && mState->quitting) return false;
    if (mine && mState->gated) {
        ++mState->depth;
        return true;
    }
    if (!mine) {
        std::unique_lock<std::mutex> gate(mState->gateMutex);
        mState->gateCv.wait(gate, [this] { return !mState->gated || mState->quitting; });
        if (mState->quitting) return false;
    }
    mState->lock.lock();
    if (!mine && mState->quitting) {
        mState->lock.unlock();
        return false;
    }
    mState->owner = std::this_thread::get_id();
    ++mState->depth;
    return true;
}

void BLooper::Unlock() {
    if (mState->owner.load() != std::this_thread::get_id() || mState->depth <= 0) return;
    if (mState->depth == 1) LastUnlock();
    LooperAccess::Release(mState, mState->depth - 1);
}

bool BLooper::IsLocked() const {
    return mState->owner.load() == std::this_thread::get_id() && mState->depth > 0;
}

status_t BLooper::PostMessage(uint32 what) {
    BMessage message(what);
    return LooperAccess::Post(mToken, &message);
}

status_t BLooper::PostMessage(const BMessage* message) {
    if (!message) return B_BAD_VALUE;
    return LooperAccess::Post(mToken, message);
}

status_t LooperAccess::Post(int32 token, const BMessage* message) {
    std::lock_guard<std::mutex> guard(gRegistryMutex);
    auto it = gLoopers.find(token);
    if (it == gLoopers.end()) return B_BAD_VALUE;
    BLooper::State* st = it->second->mState;
    if (st->quitting) return B_BAD_VALUE;
    std::lock_guard<std::mutex> queueGuard(st->queueMutex);
    if (st->queue.size() >= st->capacity) return B_WOULD_BLOCK;
    st->queue.push_back(new BMessage(*message));
    if (st->servedByInterface) {
        if (!st->dispatchScheduled) {
            st->dispatchScheduled = true;
            kit::backend::Post([token] { LooperAccess::ServeQueue(token); });
        }
    } else {
        st->queueCv.notify_one();
    }
    return B_OK;
}

// One pass of the interface thread over a looper's queue. The looper may
// quit (and be deleted) while a message is dispatched, so it is looked up
// again before each one.
void LooperAccess::ServeQueue(int32 token) {
    for (;;) {
        BLooper* looper = FindLooper(token);
        if (!looper) return;
        BLooper::State* st = looper->mState;
        BMessage* message;
        {
            std::lock_guard<std::mutex> guard(st->queueMutex);
            if (st->queue.empty() || st->quitting) {
                st->dispatchScheduled = false;
                return;
            }
            message = st->queue.front();
            st->queue.pop_front();
        }
        looper->DispatchOne(message);
        delete message;
    }
}

void BLooper::DispatchOne(BMessage* message) {
    if (!Lock()) return;
    BMessage* previous = mCurrentMessage;
    mCurrentMessage = message;
    const std::thread::id before = mState->serving.load();
    mState->serving = std::this_thread::get_id();
    DispatchMessage(message);
    if (mState->quitFromDispatch) {
        // Quit ran inside the dispatch: the object goes now that it is
        // no longer in use (own-thread loopers go when their loop ends).
        if (mState->servedByInterface) delete this;
        return;
    }
    mState->serving = before;
    mCurrentMessage = previous;
    Unlock();
}

void LooperAccess::OwnThreadLoop(BLooper* looper) {
    BLooper::State* st = looper->mState;
    for (;;) {
        BMessage* message;
        {
            std::unique_lock<std::mutex> guard(st->queueMutex);
            st->queueCv.wait(guard, [st] { return st->quitting || !st->queue.empty(); });
            if (st->quitting) break;
            message = st->queue.front();
            st->queue.pop_front();
        }
        looper->DispatchOne(message);
        delete message;
        if (st->quitFromDispatch) {
            st->thread.detach();
            delete looper;
            return;
        }
    }
}

thread_id BLooper::Run() {
    if (!mState->servedByInterface && !mState->thread.joinable())
        mState->thread = std::thread(&LooperAccess::OwnThreadLoop, this);
    if (IsLocked()) Unlock();
    return Thread();
}

void BLooper::Quit() {
    State* st = mState;
    {
        std::lock_guard<std::mutex> guard(st->queueMutex);
        st->quitting = true;
    }
    st->queueCv.notify_all();
    {
        // Threads waiting at the gate give up.
        std::lock_guard<std::mutex> gate(st->gateMutex);
    }
    st->gateCv.notify_all();
    if (st->serving.load() == std::this_thread::get_id()) {
        // Called by the message being dispatched: DispatchOne finishes it.
        LooperAccess::Release(st, 1);
        st->quitFromDispatch = true;
        return;
    }
    // Another thread: let the looper's thread finish its message, then go.
    if (st->owner.load() == std::this_thread::get_id()) LooperAccess::Release(st, 0);
    if (st->servedByInterface && !kit::backend::OnInterfaceThread()) {
        const int32 token = mToken;
        kit::backend::Post([token] {
            if (BLooper* l = FindLooper(token)) delete l;
        });
        return;
    }
    if (st->thread.joinable()) st->thread.join();
    delete this;
}

// --- BMessenger ---------------------------------------------------------------

bool BMessenger::IsValid() const {
    return FindLooper(mToken) != nullptr;
}

status_t BMessenger::SendMessage(uint32 what) const {
    BMessage message(what);
    return LooperAccess::Post(mToken, &message);
}

status_t BMessenger::SendMessage(const BMessage* message) const {
    if (!message) return B_BAD_VALUE;
    return LooperAccess::Post(mToken, message);
}
