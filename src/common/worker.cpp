// A worker's own buffers.
#include "common/worker.h"

#include "common/platform.h"

// Gets and frees a worker's two large buffers as a pair, so that after setup either both are held
// or neither is.
Worker main_worker;

bool worker_setup(Worker& worker, BufferStart start) {
    void* (*const alloc)(size_t) = start == BufferStart::ZERO_FILLED ? platform_alloc_zeroed : platform_alloc;
    worker.member_buffer = static_cast<uint8_t*>(alloc(MEMBER_BUFFER_BYTES));
    worker.work_buffer = static_cast<uint8_t*>(alloc(WORK_BUFFER_BYTES));
    if (worker.member_buffer != nullptr && worker.work_buffer != nullptr)
        return true;
    // One of the two may have been had; releasing here also nulls both pointers.
    worker_release(worker);
    return false;
}

void worker_release(Worker& worker) {
    platform_free(worker.member_buffer);
    platform_free(worker.work_buffer);
    worker.member_buffer = nullptr;
    worker.work_buffer = nullptr;
}
