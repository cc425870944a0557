// Message ports: a bounded queue of (code, data) messages per port.
#include "core/os/os.h"
#include "core/os/registry.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Message {
    int32_t code;
    std::vector<unsigned char> data;
};

// The mutex guards queue and deleted. Name and capacity are set before the port gets its id and do
// not change afterwards.
struct Port {
    std::string name;
    size_t capacity = 0;
    std::mutex mutex;
    std::condition_variable notEmpty, notFull;
    std::deque<Message> queue;
    bool deleted = false;
};

qelo::os::Registry<Port>& Ports() {
    // Allocated once and never destroyed, so threads still using ports while the process exits do
    // not meet a destroyed table.
    static auto* ports = new qelo::os::Registry<Port>;
    return *ports;
}

} // namespace

port_id create_port(int32_t capacity, const char* name) {
    if (capacity <= 0) return B_BAD_VALUE;
    auto port = std::make_shared<Port>();
    port->name = name ? name : "";
    port->capacity = static_cast<size_t>(capacity);
    const port_id id = Ports().Add(port);
    return id < 0 ? B_NO_MEMORY : id;
}

// Removing the id first makes new lookups fail. Threads already waiting hold their own shared_ptr,
// so the port outlives this call until the last of them has seen the deleted flag and returned.
// Messages still queued are dropped.
status_t delete_port(port_id id) {
    std::shared_ptr<Port> port = Ports().Remove(id);
    if (!port) return B_BAD_PORT_ID;
    {
        std::lock_guard<std::mutex> guard(port->mutex);
        port->deleted = true;
        port->queue.clear();
    }
    // All waiters on both sides must wake, since each has to return B_BAD_PORT_ID.
    port->notEmpty.notify_all();
    port->notFull.notify_all();
    return B_OK;
}

status_t write_port(port_id id, int32_t code, const void* buffer, size_t bufferSize) {
    if (!buffer && bufferSize > 0) return B_BAD_VALUE;
    std::shared_ptr<Port> port = Ports().Find(id);
    if (!port) return B_BAD_PORT_ID;
    // The data is copied before the lock is taken, which keeps the locked section short and leaves
    // the caller free to reuse its buffer after the return.
    Message message{code, {}};
    if (bufferSize > 0) {
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        message.data.assign(bytes, bytes + bufferSize);
    }
    std::unique_lock<std::mutex> lock(port->mutex);
    // With capacity 2 and two messages queued, a writer sleeps here until a reader takes one or
    // the port is deleted.
    port->notFull.wait(lock, [&] { return port->deleted || port->queue.size() < port->capacity; });
    if (port->deleted) return B_BAD_PORT_ID;
    port->queue.push_back(std::move(message));
    lock.unlock();
    port->notEmpty.notify_one();
    return B_OK;
}

ssize_t read_port_etc(port_id id, int32_t* code, void* buffer, size_t bufferSize, uint32_t flags,
                      bigtime_t timeout) {
    std::shared_ptr<Port> port = Ports().Find(id);
    if (!port) return B_BAD_PORT_ID;
    std::unique_lock<std::mutex> lock(port->mutex);
    auto ready = [&] { return port->deleted || !port->queue.empty(); };
    if (!ready()) {
        // A negative timeout counts as 0: the call polls and does not wait.
        if ((flags & B_TIMEOUT) && timeout <= 0) return B_WOULD_BLOCK;
        if (flags & B_TIMEOUT) {
            if (!qelo::os::WaitFor(port->notEmpty, lock, timeout, ready)) return B_TIMED_OUT;
        } else {
            port->notEmpty.wait(lock, ready);
        }
    }
    if (port->deleted) return B_BAD_PORT_ID;
    // Moved out under the lock, so the copy to the caller's buffer below can run without holding
    // up other threads.
    Message message = std::move(port->queue.front());
    port->queue.pop_front();
    lock.unlock();
    port->notFull.notify_one();
    if (code) *code = message.code;
    if (buffer && !message.data.empty())
        std::memcpy(buffer, message.data.data(), std::min(bufferSize, message.data.size()));
    // The full message size, even when the buffer was smaller: a 10-byte message read into 4 bytes
    // copies 4, returns 10, and the other 6 are lost. A result above bufferSize therefore means
    // truncation.
    return static_cast<ssize_t>(message.data.size());
}

ssize_t read_port(port_id id, int32_t* code, void* buffer, size_t bufferSize) {
    return read_port_etc(id, code, buffer, bufferSize, 0, 0);
}

ssize_t port_count(port_id id) {
    std::shared_ptr<Port> port = Ports().Find(id);
    if (!port) return B_BAD_PORT_ID;
    std::lock_guard<std::mutex> guard(port->mutex);
    return static_cast<ssize_t>(port->queue.size());
}
