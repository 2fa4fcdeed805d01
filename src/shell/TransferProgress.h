// TransferProgress: keeps the window alive while a transfer blocks the GUI thread.
//
// Preset and data-file transfers run synchronously on the GUI thread, one at a time. A transfer
// opens a Scope for as long as it runs, and its libcurl progress function calls report(); at most
// every kIntervalSeconds the report reaches the presenter that the executable installed at
// start-up, which answers the window system (dropping the input that arrived) and shows a frame of
// the current scene with the transfer's name and progress over it. The presenter runs nothing of
// the screens' logic, so no screen is re-entered mid-transfer. The presenter may ask to stop the
// transfer (the user pressed Escape, touched "Cancel" or closed the window): report() then answers
// false, at every later call of the same scope, and the progress function ends the transfer.
// Without a presenter (tests, tools) reports go nowhere. GUI thread only.
#pragma once

#include <functional>
#include <string>

class TransferProgress {
public:
    /// Shows a blocked transfer; implemented by the executable.
    class Presenter {
    public:
        /// Answers the window system and presents a frame with `what` and `fraction` (0 to 1, or
        /// negative when the size is unknown) over the scene.
        virtual void present(std::string const& what, double fraction) = 0;
        /// The transfer shown has ended: later frames show the scene alone.
        virtual void finish() = 0;

    protected:
        ~Presenter() = default;
    };

    /// The shortest time between two presented frames.
    static constexpr double kIntervalSeconds = 0.1;

    /// Seconds on a steady clock; the real one unless a test steps its own.
    using Clock = std::function<double()>;

    // --- Set-up (executable and tests) ---
    /// Installs the presenter (borrowed; null removes it).
    static void setPresenter(Presenter* presenter);
    static void setClock(Clock clock);

    /// One blocking transfer, from construction to destruction; scopes do not nest (an inner one
    /// changes nothing).
    class Scope {
    public:
        /// `what` names the file or folder being transferred.
        explicit Scope(std::string const& what);
        /// Lets the presenter remove its indication when it showed one.
        ~Scope();
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;

    private:
        bool _outer = false;
    };

    /// What the open scope's frames name from now on (a run of several transfers names each as
    /// it begins); nothing happens outside a scope.
    static void nowTransferring(std::string const& what);

    // --- Reports (from a libcurl progress function, inside a Scope) ---
    /// Bytes moved so far of `total` (0 when unknown); presents a frame when the interval has passed
    /// since the scope began or the last frame. False once the transfer is to stop.
    static bool report(long long done, long long total);

    // --- Stopping (from the presenter) ---
    /// Asks the transfer of the open scope to stop; nothing happens outside a scope.
    static void cancel();
    /// True when the open scope's transfer was asked to stop.
    static bool cancelled();
};
