#include "timer/AsyncTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include "timer/TickHandOff.h"
#include "timer/TimerThread.h"

// Work for the GUI thread becomes a queued call on the timer object, so it runs wherever that
// thread takes events, modal loops included, and is dropped with the object.
class TAsyncTimer::THandOff : public TTickHandOff {
public:
    explicit THandOff(QObject* Receiver) : Receiver(Receiver) {}

    void Invoke(const std::function<void()>& Task) override {
        QMetaObject::invokeMethod(Receiver, Task, Qt::BlockingQueuedConnection);
    }
    void Post(std::function<void()> Task) override {
        QMetaObject::invokeMethod(Receiver, std::move(Task), Qt::QueuedConnection);
    }
    // Only this timer's calls: destruction must not run the rest of the program's events.
    void Serve() override { QCoreApplication::sendPostedEvents(Receiver, QEvent::MetaCall); }

private:
    QObject* Receiver;
};

TAsyncTimer::TAsyncTimer(QObject* Parent, TWaitClock& Clock)
    : QObject(Parent),
      HandOff(std::make_unique<THandOff>(this)),
      Worker(std::make_unique<TTimerThread>(*HandOff, Clock)) {
    Worker->OnTick = [this] {
        if (OnTimer) OnTimer(this);
    };
    Worker->OnError = [this](std::exception_ptr Error) {
        if (OnError) OnError(Error);
    };
}

TAsyncTimer::~TAsyncTimer() {
    Worker->Terminate();
}

bool TAsyncTimer::Enabled() const {
    return Worker->Enabled();
}
void TAsyncTimer::SetEnabled(bool Value) {
    Worker->SetEnabled(Value);
}
uint16_t TAsyncTimer::Interval() const {
    return Worker->Interval();
}
void TAsyncTimer::SetInterval(uint16_t Value) {
    Worker->SetInterval(Value);
}
TThreadPriority TAsyncTimer::ThreadPriority() const {
    return Worker->Priority();
}
void TAsyncTimer::SetThreadPriority(TThreadPriority Value) {
    Worker->SetPriority(Value);
}
