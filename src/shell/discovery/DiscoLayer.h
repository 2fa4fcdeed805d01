// DiscoLayer: screen 2, the discovery and connect screen.
//
// Lists the RZ4 units that answer the discovery datagram on every local IPv4 network (the networks
// come from NetworkInterfaces, so tests and the demonstration restrict them to a loopback unit),
// plus the units entered by address, as a grid of buttons. A touch on a unit logs in to it, with
// the built-in user and its default password first and a typed password when the unit refuses that
// one; a unit entered by address also has its software version and instance name read. Then the
// unit becomes the connected unit and the scene's onConnect takes over. More units than the grid
// holds are reached with the mouse wheel, a grid row a notch. All of it is one state
// machine in update(), run every 0.5 s; the touches and dialogs only move its state.
//
// A login that is abandoned (cancelled, timed out, failed, left for the address dialog or by leaving
// the screen) is dropped from the manager at once, so it neither keeps retrying nor stays beside a
// later login to another unit.
//
// Made by the scene's switcher (create) and owned by the scene graph. GUI thread only.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "controls/table/DeviceDefinition.h"
#include "controls/table/TableDataSource.h"
#include "framework/model/base/CCGeometry.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDiscovery.h"
#include "shell/ControlLayer.h"

class OV4GuiAttribute;   // a binding of one attribute of the unit
class OV4GuiControl;     // the binding a value comes from
class RZ4ControlButton;  // "Manual Entry"
class RZ4Dialog;         // the password and address dialogs
class RZ4MessageBox;     // the screen's status line

class DiscoLayer : public ControlLayer {
public:
    /// The states of the machine (see update).
    enum State : int {
        STATE_SEARCHING = -2,  ///< no unit yet: "Searching for devices"
        STATE_SETTLING = -1,   ///< the first unit answered; a few more calls before the grid shows
        STATE_LIST = 0,        ///< the grid, rebuilt every call; unit buttons act only here
        STATE_CONNECT = 1,     ///< a unit was touched
        STATE_LOGIN = 2,       ///< set the credentials and connect
        STATE_WAIT_LOGIN = 3,  ///< poll the login for five calls
        STATE_ASK_PASSWORD = 4,
        STATE_PASSWORD_OPEN = 5,  ///< the password dialog's buttons move on
        STATE_LOGGED_IN = 6,
        STATE_READ_INFO = 7,  ///< a unit entered by address: wait for its version and name
        STATE_CONNECTED = 8,
        STATE_CONNECTION_FAILED = 9,
        STATE_PASSWORD_FAILED = 10,
        STATE_PASSWORD_CANCELLED = 11,
        STATE_MANUAL_ENTRY = 12,
        STATE_ADDRESS_OPEN = 13,  ///< the address dialog's buttons move on
        STATE_ADDRESS_ENTERED = 14,
        STATE_ADDRESS_CLOSED = 15,
        STATE_DONE = 16,  ///< handed over to the scene
    };

    /// Control tags.
    enum Tag : int {
        TAG_MANUAL_ENTRY = 1,
        TAG_UNIT_FIRST = 1000,  ///< unit button of row i: 1000 + i
        TAG_UNIT_LAST = 1999,
        TAG_PASSWORD_OK = 2000,
        TAG_PASSWORD_CANCEL = 2001,
        TAG_PASSWORD_BOX = 2002,
        TAG_ADDRESS_OK = 3000,
        TAG_ADDRESS_CANCEL = 3001,
        TAG_ADDRESS_BOX = 3002,
    };

    static constexpr float kUpdateInterval = 0.5f;
    float updateInterval() const override { return kUpdateInterval; }
    /// Calls in state -1 before the grid shows.
    static constexpr int kSettleCalls = 4;
    /// Calls a login may take (about 3 s).
    static constexpr int kLoginCalls = 5;
    /// Calls a unit entered by address has to report its version and name (10 s).
    static constexpr int kInfoCalls = 20;
    static constexpr char const* kUser = "administrator";
    static constexpr char const* kDefaultPassword = "quellbrightox";
    /// The failures the screen reports; they stay until the user acts.
    static constexpr char const* kConnectionNoAnswer = "Connection Failed: no answer";
    static constexpr char const* kConnectionRefused = "Connection Failed: refused";
    /// Said in the address dialog after OK or Return on a text that is no whole address: what was
    /// wrong, and the form the dialog takes, as the note said while typing does.
    static constexpr char const* kNotAnAddress =
        "Not an address: type four numbers from 0 to 255, like 192.168.1.20";
    /// Said in the password dialog after OK or Return on an empty box: nothing is sent.
    static constexpr char const* kPasswordEmpty = "Type the unit's password first: an empty one is not sent";
    /// Said in the password dialog for a password the login line cannot carry; nothing is sent.
    static constexpr char const* kPasswordCannotBeSent = "A password cannot contain a line break or NUL";
    /// Why a typed password cannot be sent (kPasswordCannotBeSent), or empty when it can.
    static std::string passwordProblem(std::string const& password);
    /// "Connection to NAME lost" while that fits the message box's line (kMaxTextBytes), else
    /// "Connection to the unit lost"; the unit's address stands for a unit without a name.
    static std::string connectionLostText(DeviceDefinition const& unit);
    /// Under it, the whole name and the address, so that of two units of like names the user can
    /// tell which one went: "\"NAME\" at ADDRESS" ("The unit at ADDRESS" without a name).
    static std::string connectionLostCause(DeviceDefinition const& unit);

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static DiscoLayer* create();
    /// Takes the controller manager.
    DiscoLayer();
    /// Destroys the attribute bindings that are left.
    ~DiscoLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;
    /// Empty: the screen is built in code.
    const char* getPanelName() override;

    // --- The state machine (every 0.5 s) ---
    /// Runs the action of the current state. Throws OV4::OV4Exception for a state or a login status
    /// the screen never produces (the update handler catches it).
    void update(float dt) override;
    State getState() const { return _state; }

    // --- Actions ---
    /// The action of every control of the screen, told apart by the sender's tag: "Manual Entry",
    /// the two dialogs' buttons and text boxes (Return), and the unit buttons (in state 0 only).
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// The function of the two attribute bindings: stores the software version or the instance name
    /// by the binding's state-variable name; any other name fails the connection.
    void deviceInfoCallback(std::string const& value, OV4GuiControl* binding);

    /// Says that the connection to the unit was lost, naming it whole with its address; the
    /// message stays until the user acts.
    void tellConnectionLost(DeviceDefinition const& unit);
    // --- The unit list ---
    /// Refreshes the discovery's destinations, builds the rows (empty with `empty`) and, by state,
    /// hands them to the grid's data source (0), leaves them (-1) or starts settling on the first
    /// row (-2). Throws OV4::OV4Exception in any other state.
    void populateDevices(bool empty);
    /// The discovery's destinations := the broadcast address of each interface NetworkInterfaces
    /// lists, under the discovery's mutex.
    void populateNics(bool unused);
    /// See NetworkInterfaces::subnetBroadcastAddress.
    static std::string getSubnetBroadcastAddress(std::string const& address, std::string const& netmask);

    // --- Wheel ---
    /// Over the window in the list state: moves the grid a row a notch (towards the user: later
    /// units), within the rows there are; taken there even at an end.
    bool ccWheelScrolled(fw::CCTouch* pointer, float lines) override;

    // --- Geometry (design points) ---
    /// The backdrop: design width - 40 by design height - menu bar - 20 - button height - 100.
    fw::CCSize getWindowSize() const;
    fw::CCPoint getWindowCentre() const;

    // --- Shared by every instance, for the life of the process ---
    /// The rows of the grid; its selection is the unit the user touched.
    static TableDataSource _discoveredDevices;
    /// The units entered by address, in the order entered; never emptied.
    static std::list<DeviceDefinition> _manualDevices;

    // --- Test seams ---
    /// The timing of the discoveries made by later screens (default: the discovery's own).
    static void setDiscoveryTiming(Tarnhollow::TarnhollowConsoleDiscovery::Timing const& timing);

    // --- Inspection ---
    Tarnhollow::TarnhollowConsoleDiscovery* getDiscovery() const { return _discovery; }
    RZ4Dialog* getPasswordDialog() const { return _passwordDialog; }
    RZ4Dialog* getAddressDialog() const { return _addressDialog; }
    RZ4MessageBox* getMessageBox() const { return _messageBox; }
    DeviceDefinition const& getConnectingDevice() const { return _connecting; }
    bool hasInfoBindings() const { return _versionBinding || _nameBinding; }

protected:
    /// Builds the title, backdrop, "Manual Entry", message box and dialogs, adds a fresh discovery,
    /// resets the manager (which disconnects) and starts the discovery.
    void onLoad() override;
    /// Removes the discovery (which stops it) and destroys the attribute bindings.
    void onUnload() override;

private:
    /// Removes the unit buttons made for the data source's rows and makes one per row that fits
    /// the grid.
    void layoutGrid();
    void removeUnitButtons();
    /// The selected row; throws the data source's exceptions when nothing is selected.
    DeviceDefinition& selectedRow() const;
    /// The unit's node alone, as the manager keys its connection.
    static Tarnhollow::NetPath unitPath(std::string const& address);
    void makeInfoBindings(std::string const& address);
    void destroyInfoBindings();
    /// Whether a unit was touched and not yet handed over to the scene, nor given up.
    bool loginRunning() const;
    /// Drops the connection of an abandoned login and starts the discovery again (the manager's
    /// reset stops it too). The bindings go first: nothing may use a dropped connection's mirrors.
    /// The units heard so far stay in the list while the new discovery hears them again.
    void abandonLogin();
    /// Shows the text in the screen's message box: at the window's centre, or below an open dialog.
    void message(std::string const& text, unsigned int flags, std::string const& cause = {});
    /// Ends a failure message still waiting for the user, once its dialog has closed.
    void endFailure();
    /// No unit is chosen any more: the selection goes, and with it the chosen look of its tile.
    void forgetChosenUnit();
    /// `unit`, a heard one, with the name and version heard last at its address, where one of
    /// this application's units still answers there.
    void takeHeardNow(DeviceDefinition& unit);
    /// Gives a standard button the start screen's title colour and shrinks its title to fit `width`
    /// with room at both ends.
    static void fitTitle(RZ4ControlButton& button, float width);

    Tarnhollow::ControllerManager* _manager;
    State _state = STATE_SEARCHING;
    int _settleCountdown = kSettleCalls;
    Tarnhollow::TarnhollowConsoleDiscovery* _discovery = nullptr;  ///< owned by the manager once added
    RZ4Dialog* _passwordDialog = nullptr;                          ///< child
    RZ4Dialog* _addressDialog = nullptr;                           ///< child
    RZ4MessageBox* _messageBox = nullptr;                          ///< child
    Tarnhollow::NetPath _unitPath;
    bool _useDefaultPassword = false;
    int _loginCountdown = 0;
    DeviceDefinition _connecting;  ///< the unit being connected
    std::unique_ptr<OV4GuiAttribute> _versionBinding;
    std::unique_ptr<OV4GuiAttribute> _nameBinding;
    int _infoCountdown = 0;
    bool _haveVersion = false;
    bool _haveName = false;
    /// How many unit buttons the last layout made, and the data-source row of the first (button
    /// tags are 1000 + row).
    size_t _unitButtons = 0;
    size_t _buttonsFrom = 0;
    /// The data-source row the grid starts at: a whole grid row, moved by the wheel.
    size_t _firstShown = 0;
    /// The units heard before an abandoned login stopped the discovery, listed for _carryCalls
    /// more calls (as long as the discovery would keep a unit that stopped answering).
    std::map<Tarnhollow::NetPath, Tarnhollow::DiscoveredDeviceInfo> _carried;
    int _carryCalls = 0;
};
