#pragma once

// Qt hands work and results between threads (the thread pool, futures,
// queued and blocking calls) under locks inside its own libraries. A
// ThreadSanitizer build cannot see those locks, so our code states each
// hand-off itself: what one thread did before Release(key) is ordered before
// what another does after Acquire(key) on the same key. Nothing in a normal
// build.

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define QUILLORY_TSAN_HANDOFF 1
#endif

namespace ThreadHandoff {

inline void Release([[maybe_unused]] const void* key)
{
#ifdef QUILLORY_TSAN_HANDOFF
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void Acquire([[maybe_unused]] const void* key)
{
#ifdef QUILLORY_TSAN_HANDOFF
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// A callable handed to another thread's event queue. Qt moves it into its
// call object, the last write the sending thread makes to it, so every move
// or copy releases at the place it comes to; the receiving thread acquires
// there before reading it. Whichever thread destroys it (Qt may drop the
// call object on either side, or unmade with its receiver) acquires first.
template <class F>
class Sealed {
public:
    explicit Sealed(F f) : m_f(std::move(f)) { Release(this); }
    Sealed(Sealed&& other) : m_f(std::move(other.m_f)) { Release(this); }
    Sealed(const Sealed& other) : m_f(other.m_f) { Release(this); }
    Sealed& operator=(const Sealed&) = delete;
    Sealed& operator=(Sealed&&) = delete;
    ~Sealed() { Acquire(this); }

    void operator()()
    {
        Acquire(this);
        m_f();
        Release(this);
    }

private:
    F m_f;
};

// Runs f in context's thread, through its event queue; dropped if context
// goes first.
template <class F>
void Post(QObject* context, F f)
{
    QMetaObject::invokeMethod(context, Sealed<F>(std::move(f)), Qt::QueuedConnection);
}

// Runs f in context's thread and waits for it: what f did is seen by the
// caller afterwards.
template <class F>
void CallAndWait(QObject* context, F f)
{
    const char done = 0;
    QMetaObject::invokeMethod(
        context,
        Sealed([&f, &done] {
            f();
            Release(&done);
        }),
        Qt::BlockingQueuedConnection);
    Acquire(&done);
}

// The result of a function run on a thread pool. The future is for waiting
// and for QFutureWatcher; the result is read through Result(), which makes
// the worker's writes visible here. The value itself is shared, not kept in
// the future, so whichever thread lets go of it last frees it in order.
template <class R>
class PoolJob {
public:
    PoolJob() = default;
    PoolJob(QFuture<void> future, std::shared_ptr<std::optional<R>> slot)
        : m_future(std::move(future)), m_slot(std::move(slot))
    {
    }

    bool IsValid() const { return m_slot != nullptr; }
    bool IsFinished() const { return m_future.isFinished(); }
    const QFuture<void>& Future() const { return m_future; }

    // Waits for the worker.
    void Wait() const
    {
        QFuture<void>(m_future).waitForFinished();
        if (m_slot)
            Acquire(m_slot.get());
    }

    // Waits for the worker and gives what it returned.
    const R& Result() const
    {
        Wait();
        return **m_slot;
    }

private:
    QFuture<void> m_future;
    std::shared_ptr<std::optional<R>> m_slot;
};

namespace Detail {

template <class R, class F>
class PoolTask final : public QRunnable {
public:
    PoolTask(F f, std::shared_ptr<std::optional<R>> slot) : m_f(std::move(f)), m_slot(std::move(slot))
    {
        m_promise.start();  // a wait before the task runs waits for it
    }

    QFuture<void> Future() { return m_promise.future(); }

    void run() override
    {
        Acquire(this);
        m_slot->emplace(m_f());
        Release(m_slot.get());
        m_promise.finish();
    }

private:
    F m_f;
    std::shared_ptr<std::optional<R>> m_slot;
    QPromise<void> m_promise;
};

template <class F>
class PoolCall final : public QRunnable {
public:
    explicit PoolCall(F f) : m_f(std::move(f)) {}

    void run() override
    {
        Acquire(this);
        m_f();
    }

private:
    F m_f;
};

} // namespace Detail

// Runs f on the pool; nothing comes back but what f posts.
template <class F>
void StartOnPool(QThreadPool& pool, F f)
{
    auto* task = new Detail::PoolCall<F>(std::move(f));
    Release(task);
    pool.start(task);
}

// Runs f on the pool; its return value comes back through the job.
template <class F>
auto RunOnPool(QThreadPool& pool, F f) -> PoolJob<std::invoke_result_t<F&>>
{
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "a pool job returns its outcome");
    auto slot = std::make_shared<std::optional<R>>();
    auto* task = new Detail::PoolTask<R, F>(std::move(f), slot);
    QFuture<void> future = task->Future();
    Release(task);  // from here on the task is the pool's
    pool.start(task);
    return PoolJob<R>(std::move(future), std::move(slot));
}

} // namespace ThreadHandoff
