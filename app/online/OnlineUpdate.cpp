#include "app/online/OnlineUpdate.h"

#include <QPointer>
#include <thread>

#include "app/core/CTriporaView.h"
#include "app/online/ServiceMessageDialog.h"
#include "app/online/UpdateFlow.h"
#include "app/online/WaitingDialog.h"
#include "app/resources/Text.h"
#include "app/widgets/QtText.h"
#include "shared/Messages.h"

namespace tripora {

namespace {

// The waiting dialog of each kind while its update runs (the program has one of each).
QPointer<WaitingDialog> g_waiting[2];
bool g_running = false;

int slot(UpdateKind kind) { return kind == UpdateKind::Forecast ? 0 : 1; }

}  // namespace

bool OnlineUpdate::start(CTriporaView& view, UpdateKind kind, int64_t viewValue) {
    if (g_running) return false;
    g_running = true;
    WaitingDialog dialog(
        qText(kind == UpdateKind::Forecast ? text::kUpdatingForecast : text::kUpdatingCurrencies), &view);
    g_waiting[slot(kind)] = &dialog;

    CTriporaDoc& doc = view.document();
    std::thread worker([&view, &doc, &dialog, kind, viewValue] {
        const bool fetched = kind == UpdateKind::Forecast ? downloadForecast(doc) : downloadRates(doc);
        // Sent, not posted: the worker waits until the view has handled the end, so
        // the pending message is complete before the handler reads it.
        QMetaObject::invokeMethod(
            &view,
            [&view, fetched, viewValue] { view.onMessage(kMsgDownloadDone, fetched ? 1 : 0, viewValue); },
            Qt::BlockingQueuedConnection);
        // A handler that did not end the waiting dialog still leaves the user free.
        QMetaObject::invokeMethod(
            &dialog, [&dialog] { dialog.end(); }, Qt::QueuedConnection);
    });
    dialog.exec();
    worker.join();
    g_waiting[slot(kind)] = nullptr;
    g_running = false;
    return true;
}

void OnlineUpdate::finish(CTriporaView& view, UpdateKind kind) {
    if (WaitingDialog* dialog = g_waiting[slot(kind)]) dialog->end();
    g_waiting[slot(kind)] = nullptr;
    showPendingMessage(view);
}

void OnlineUpdate::showPendingMessage(CTriporaView& view) {
    const auto message = takePendingMessage(view.document());
    if (!message) return;
    QString body = QString::fromStdU16String(message->body);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ServiceMessageDialog dialog(QString::fromStdU16String(message->title), body, &view);
    dialog.exec();
}

WaitingDialog* OnlineUpdate::waitingDialog(UpdateKind kind) { return g_waiting[slot(kind)]; }

QString OnlineUpdate::updateFailedText() { return qText(text::kUpdateFailed); }

}  // namespace tripora
