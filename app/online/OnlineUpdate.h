// An update of the forecasts or of the exchange rates, started from a tab view
// ("Get Updated Forecast...", "Get Updated Rates...").
//
// start() shows the modal waiting dialog ("Updating Forecast" or "Updating
// Currencies", "Please wait...") and runs the download (downloadForecast or
// downloadRates) on a worker thread of its own; the program keeps painting and its
// timers keep running meanwhile, but the user can do nothing else, so no second update
// can begin. When the download is over the worker sends kMsgDownloadDone to the view
// (first parameter: whether the file was fetched; second: the value the view gave) and
// waits for the view's answer. The view's handler calls finish(), which ends the
// waiting dialog and shows any pending service message, and then does its own part:
// on failure it shows updateFailedText(); after fetched rates the Currency view stamps
// "Last_Update" (writeRatesUpdateTime) and shows the new rates.
#pragma once

#include <QString>
#include <cstdint>

namespace tripora {

class CTriporaView;
class WaitingDialog;

enum class UpdateKind { Forecast, Rates };

class OnlineUpdate final {
public:
    // Runs one update from `view` and returns when it is over (the view's handler has
    // run); false without doing anything when an update is running already.
    static bool start(CTriporaView& view, UpdateKind kind, int64_t viewValue = 0);

    // The common part of the view's kMsgDownloadDone handler: ends the waiting dialog
    // of the kind and shows the pending service message over the view, if any.
    static void finish(CTriporaView& view, UpdateKind kind);

    // ShowPendingMessage: takes the document's pending service message and, unless its
    // title and body are both empty, shows it over the view and waits for OK.
    static void showPendingMessage(CTriporaView& view);

    // The waiting dialog of the kind while its update runs; null otherwise.
    static WaitingDialog* waitingDialog(UpdateKind kind);

    static QString updateFailedText();
};

}  // namespace tripora
