// Index:
//   Shared state and creation
//   Building the screen
//   The state machine
//   Actions
//   The unit list and the grid
//   Login helpers
#include "shell/discovery/DiscoLayer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiAttribute.h"
#include "controls/bound/ButtonFactory.h"
#include "controls/panel/PanelLoader.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccUTF8.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLayerColor.h"
#include "framework/model/runtime/CCDirector.h"
#include "link/ControllerManager.h"
#include "link/DeviceInfo.h"
#include "link/TarnhollowConsoleDevice.h"
#include "shell/LabelFit.h"
#include "shell/MainScene.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"
#include "shell/discovery/DiscoGrid.h"
#include "shell/discovery/DiscoUnitList.h"
#include "shell/discovery/NetworkInterfaces.h"

namespace {

using Tarnhollow::NetPath;
namespace ui = nsGuiSpecification;

constexpr char const* kTitleFont = "Fonts/HelNeueBold30.fnt";
constexpr char const* kSearching = "Searching for devices";
const std::string kPasswordTitle = "Enter password to login";

// Message flags: a fading status text, and a staying text with the busy spinner on a transparent
// background.
constexpr unsigned int kSearchingFlags =
    RZ4MessageBox::kStays | RZ4MessageBox::kBusy | RZ4MessageBox::kTransparent;
// A failure stays until the user has seen it and acts.
constexpr unsigned int kFailure = RZ4MessageBox::kUntilDismissed;
// A login under way is said, turning, until its outcome replaces it.
constexpr unsigned int kUnderWay = RZ4MessageBox::kStays | RZ4MessageBox::kBusy;

// The unit button: its size and where its picture and two lines sit inside it.
constexpr float kButtonWidth = 200.f;
constexpr float kButtonHeight = 80.f;
// Room kept free between a button's edge and its text.
constexpr float kTextPadding = 10.f;

constexpr float kManualEntryWidth = 160.f;
// The colour of the start screen's labels on the accent-coloured button.
constexpr fw::ccColor3B kAccentButtonText{255, 255, 255};
// Between a dialog's panel and a message shown below it.
constexpr float kMessageGap = 8.f;

// Held in a function so that it is built on first use. Both the discovery made in onLoad and the
// carry time worked out in abandonLogin start from this one value, which keeps the two in step.
Tarnhollow::TarnhollowConsoleDiscovery::Timing& discoveryTiming() {
    static Tarnhollow::TarnhollowConsoleDiscovery::Timing timing;
    return timing;
}

fw::CCSize designSize() {
    return fw::CCDirector::sharedDirector()->getWinSize();
}

}  // namespace

// ============================================================================================
// Shared state and creation
// ============================================================================================

TableDataSource DiscoLayer::_discoveredDevices;
// Static, like the discovered rows, so addresses typed by hand are still there when the screen is
// left and created again.
std::list<DeviceDefinition> DiscoLayer::_manualDevices;

// Call this before onLoad, which passes the timing to the discovery it builds. abandonLogin reads
// the value again later to decide how long units stay listed without being heard.
void DiscoLayer::setDiscoveryTiming(Tarnhollow::TarnhollowConsoleDiscovery::Timing const& timing) {
    discoveryTiming() = timing;
}

DiscoLayer* DiscoLayer::create() {
    return fw::ccCreate<DiscoLayer>();
}

DiscoLayer::DiscoLayer() : _manager(ControlLayer::getCtrlMgr()) {}

// The info bindings call back into this object through a captured pointer, so they must be gone
// before it is. onUnload drops them too; a second call finds them empty and does nothing.
DiscoLayer::~DiscoLayer() {
    destroyInfoBindings();
}

const char* DiscoLayer::getDisplayName() {
    return "Device Discovery";
}

const char* DiscoLayer::getPanelName() {
    return "";
}

std::string DiscoLayer::getSubnetBroadcastAddress(std::string const& address, std::string const& netmask) {
    return NetworkInterfaces::subnetBroadcastAddress(address, netmask);
}

// The grid, the backdrop and the wheel area all take their size from here, so they agree. The
// width leaves 20 points free on either side: a design 1000 wide gives a window 960 wide.
fw::CCSize DiscoLayer::getWindowSize() const {
    const fw::CCSize design = designSize();
    return fw::CCSize(design.width - 40.f,
                      design.height - ui::MENU_BAR_TOP_TILE_HEIGHT - 20.f - ui::BUTTON_HEIGHT - 100.f);
}

// Together with getWindowSize this puts the window's lower edge at 50: the height is 100 less than
// the room halved here, so 50 points stay free below the window and 50 above it, under the title
// and button row.
fw::CCPoint DiscoLayer::getWindowCentre() const {
    const fw::CCSize design = designSize();
    return fw::CCPoint(design.width * 0.5f,
                       (design.height - ui::MENU_BAR_TOP_TILE_HEIGHT - 20.f - ui::BUTTON_HEIGHT) * 0.5f);
}

// ============================================================================================
// Building the screen
// ============================================================================================

void DiscoLayer::onLoad() {
    fw::CCDirector::sharedDirector()->setDisplayStats(false);
    // The rows outlive the screen: the unit connected before (left through the home screen) is no
    // longer the one being chosen.
    _discoveredDevices.deselect();
    const fw::CCSize design = designSize();
    const float top = design.height - ui::MENU_BAR_TOP_TILE_HEIGHT - 20.f;
    const auto action = cccontrol_selector(DiscoLayer::handleButton);

    if (fw::CCLabelBMFont* title = fw::CCLabelBMFont::create(getDisplayName(), kTitleFont)) {
        title->setAnchorPoint(fw::CCPoint(0.f, 1.f));
        title->setPosition(fw::CCPoint(20.f, top));
        addChild(title);
    }

    const fw::CCSize window = getWindowSize();
    const fw::CCPoint centre = getWindowCentre();
    const fw::ccColor3B grey = ui::ccVERY_LIGHT_GREY;
    fw::CCLayerColor* backdrop = fw::CCLayerColor::create(
        fw::ccColor4B{grey.r, grey.g, grey.b, static_cast<unsigned char>(ui::OPACITY_MEDIUM)}, window.width,
        window.height);
    // The position is the backdrop's lower left corner, not its middle, hence half the window is
    // taken off the centre in both directions.
    backdrop->setPosition(fw::CCPoint(centre.x - window.width * 0.5f, centre.y - window.height * 0.5f));
    addChild(backdrop);

    if (RZ4ControlButton* manual =
            ButtonFactory::create(*this, "Manual Entry", design.width - 20.f, top, action, *this,
                                  TAG_MANUAL_ENTRY, kManualEntryWidth, 0, true)) {
        fitTitle(*manual, kManualEntryWidth);
        // With the anchor in the top right corner, the position given above is that corner, so the
        // button's right edge stays 20 points from the screen's edge whatever width fitTitle gives
        // it.
        manual->setAnchorPoint(fw::CCPoint(1.f, 1.f));
    }

    // Made before the two dialogs because both are handed it through attachErrorDialog. It can be
    // null, which is why its later users check the pointer first.
    _messageBox = RZ4MessageBox::create("");
    if (_messageBox) {
        _messageBox->setPosition(centre);
        addChild(_messageBox);
    }

    // Both dialogs share this place and the same handler; their tags alone tell handleButton which
    // of them was answered.
    const fw::CCPoint dialogCentre(design.width * 0.5f, 500.f);
    _addressDialog = RZ4Dialog::create(*this, dialogCentre, action, TAG_ADDRESS_OK, TAG_ADDRESS_CANCEL,
                                       TAG_ADDRESS_BOX, "Enter manual device IP address", "IP Address",
                                       RZ4TextBox::kRZ4TextBoxInputModeIPv4, ui::ZORDER_DIALOG_BOX);
    if (_addressDialog) {
        _addressDialog->attachErrorDialog(_messageBox);
        addChild(_addressDialog, ui::ZORDER_DIALOG_BOX);
    }
    _passwordDialog = RZ4Dialog::create(*this, dialogCentre, action, TAG_PASSWORD_OK, TAG_PASSWORD_CANCEL,
                                        TAG_PASSWORD_BOX, kPasswordTitle, "Password",
                                        RZ4TextBox::kRZ4TextBoxInputModeAny, ui::ZORDER_DIALOG_BOX);
    if (_passwordDialog) {
        _passwordDialog->attachErrorDialog(_messageBox);
        _passwordDialog->setSecureTextEntry(true);
        addChild(_passwordDialog, ui::ZORDER_DIALOG_BOX);
    }

    // The pointer is kept so that populateNics can refill the discovery's end points, and onUnload
    // gives it back through removeDiscovery. abandonLogin resets and starts the manager without
    // adding the discovery again, so this code relies on it staying registered and alive across a
    // reset.
    _discovery = new Tarnhollow::TarnhollowConsoleDiscovery(*_manager, discoveryTiming());
    _manager->addDiscovery(_discovery);
    // Entering this screen ends any connection made before.
    _manager->reset();
    _manager->start("");
}

void DiscoLayer::onUnload() {
    destroyInfoBindings();
    // Leaving the screen before the unit was handed over leaves no connection behind.
    if (loginRunning()) _manager->reset();
    // Clearing the pointer makes a later populateNics return at once instead of reaching into a
    // discovery that has been removed.
    if (_discovery) {
        _manager->removeDiscovery(_discovery);
        _discovery = nullptr;
    }
}

// ============================================================================================
// The state machine
// ============================================================================================

void DiscoLayer::update(float) {
    // One state is handled per call, and a state set here or by handleButton is acted on at the
    // next call. The elapsed time is ignored: the countdowns count calls, so their length in
    // seconds depends on how often update runs.
    switch (_state) {
        case STATE_SEARCHING:
            // This call may itself move the state on to STATE_SETTLING, as soon as there is a row
            // to show.
            populateDevices(false);
            // A lost connection, said on arrival, stays over the search until the user acts.
            if (!_messageBox || !_messageBox->awaitsDismissal()) message(kSearching, kSearchingFlags);
            break;
        case STATE_SETTLING:
            populateDevices(false);
            // The value is tested before it is lowered, so a countdown of 2 lets two calls pass
            // (2, 1) and opens the list on the third (0). The wait gives further units time to
            // answer before the first grid is drawn.
            if (_settleCountdown-- == 0) _state = STATE_LIST;
            break;
        case STATE_LIST:
            // Must come before layoutGrid, which overwrites the _buttonsFrom and _unitButtons that
            // say which tags to remove. The grid is built anew on each call in this state, so
            // nothing kept only in a button survives.
            removeUnitButtons();
            populateDevices(false);
            layoutGrid();
            if (_messageBox && _messageBox->awaitsDismissal()) {
                // A failure stays over the list until the user dismisses it.
            } else if (_discoveredDevices.rows.empty() && _manualDevices.empty()) {
                message(kSearching, kSearchingFlags);
            } else if (_messageBox) {
                _messageBox->endMessage(true);
            }
            break;
        case STATE_CONNECT:
            message("Connecting", kUnderWay);
            // Set for each newly touched unit, since a refusal by an earlier unit may have left it
            // false.
            _useDefaultPassword = true;
            _state = STATE_LOGIN;
            break;
        case STATE_LOGIN: {
            if (_passwordDialog) _passwordDialog->show(false);
            // The selection made by the touch still holds here: the rows are replaced only in
            // STATE_LIST, so the list stands still for as long as a login runs.
            DeviceDefinition& row = selectedRow();
            _unitPath = unitPath(row.address);
            std::string password = kDefaultPassword;
            if (!_useDefaultPassword) {
                password = _passwordDialog ? _passwordDialog->getContentText() : std::string();
                message("Attempting login", kUnderWay);
            }
            // The credentials are set before connectDevice so that they are in place when the
            // connection logs in. _unitPath is kept because the status and the failure reason are
            // later asked for under the same path.
            _manager->setUserAndPassword(_unitPath, kUser, password);
            // A typed password always goes to the connection the refused default made, which is
            // kept while the password dialog is open; a new connection starts with the default.
            _manager->connectDevice(_unitPath);
            // Started afresh for each attempt, so a typed password gets the full wait and not what
            // the default password left over.
            _loginCountdown = kLoginCalls;
            _state = STATE_WAIT_LOGIN;
            break;
        }
        case STATE_WAIT_LOGIN: {
            // The status is looked at once for each count: with a countdown of 3, three calls look
            // (3, 2, 1) and the fourth gives up. Running out means no connection while the default
            // password is in use, and a failed password once one was typed.
            if (_loginCountdown-- <= 0) {
                _state = _useDefaultPassword ? STATE_CONNECTION_FAILED : STATE_PASSWORD_FAILED;
                break;
            }
            const int status = _manager->getDeviceStatus(_unitPath);
            if (status == Tarnhollow::DeviceInfo::STATUS_LOGGED_IN) {
                _state = STATE_LOGGED_IN;
            } else if (status == Tarnhollow::DeviceInfo::STATUS_LOGIN_REFUSED) {
                // A refused typed password is reported only when the countdown runs out.
                if (_useDefaultPassword) {
                    // From here on STATE_LOGIN takes the dialog's text instead of the default
                    // password, and a timeout counts as a failed password.
                    _useDefaultPassword = false;
                    _state = STATE_ASK_PASSWORD;
                }
            } else if (status != Tarnhollow::DeviceInfo::STATUS_NOT_LOGGED_IN) {
                throw OV4::OV4Exception("Unknown connection type when logging in to device");
            }
            break;
        }
        case STATE_ASK_PASSWORD:
            if (_passwordDialog) _passwordDialog->show(true, nullptr, &kPasswordTitle);
            _state = STATE_PASSWORD_OPEN;
            break;
        // Nothing is polled in these states. An open dialog is moved on by handleButton, and after
        // STATE_DONE the connection belongs to the next screen.
        case STATE_PASSWORD_OPEN:
        case STATE_ADDRESS_OPEN:
        case STATE_DONE:
            break;
        case STATE_LOGGED_IN:
            _connecting.reset();
            // A copy, so that the name and version filled in below do not touch the listed row and
            // the handover does not depend on it.
            _connecting = selectedRow();
            if (_connecting.discoveryMethod == DeviceDefinition::DM_MANUAL) {
                // A row entered by hand was made from an address alone, so its version and name
                // must be read from the unit. The flags are cleared before makeInfoBindings asks
                // for the values; cleared after it, they would wipe out an answer that came during
                // the call.
                _haveVersion = _haveName = false;
                _infoCountdown = kInfoCalls;
                makeInfoBindings(_connecting.address);
                _state = STATE_READ_INFO;
            } else {
                // The row was read when it was touched; another unit may have taken its address,
                // or the unit a new name, since.
                takeHeardNow(_connecting);
                _state = STATE_CONNECTED;
            }
            break;
        case STATE_READ_INFO:
            --_infoCountdown;
            // Tested before the countdown, so answers that are complete by the last call still
            // count. Unlike the login countdown this one is lowered first: with 3, the third call
            // is the one that gives up.
            if (_haveVersion && _haveName) {
                _state = STATE_CONNECTED;
            } else if (_infoCountdown <= 0) {
                _state = STATE_CONNECTION_FAILED;
            }
            break;
        case STATE_CONNECTED:
            ControlLayer::setDeviceInformation(_connecting);
            // Set before onConnect, because the host may leave this screen from inside that call.
            // loginRunning is false in STATE_DONE, so onUnload then leaves the connection up; in
            // STATE_CONNECTED it would reset the manager and cut it.
            _state = STATE_DONE;
            if (auto* scene = dynamic_cast<ScreenHost*>(getParent())) scene->onConnect();
            break;
        // Reached when the default login runs out of time, when the version and name do not arrive
        // in time, and when deviceInfoCallback gets an answer it cannot place.
        case STATE_CONNECTION_FAILED: {
            // Why, while the connection that knows it still exists.
            const bool refused =
                _manager->getConnectFailure(_unitPath) == Tarnhollow::DeviceInfo::CONNECT_REFUSED;
            abandonLogin();
            forgetChosenUnit();
            message(refused ? kConnectionRefused : kConnectionNoAnswer, kFailure);
            _state = STATE_LIST;
            break;
        }
        // The connection and the selected row are kept, unlike after a failed connection, so the
        // next OK sends the new password to the same unit.
        case STATE_PASSWORD_FAILED: {
            // One message says it: the dialog asks again as it did, its box empty, and the first
            // Escape closes the message, not the dialog under it.
            const std::string empty;
            if (_passwordDialog) _passwordDialog->show(true, &empty, &kPasswordTitle);
            message("Password Failed", kFailure);
            _state = STATE_PASSWORD_OPEN;
            break;
        }
        case STATE_PASSWORD_CANCELLED: {
            if (_passwordDialog) _passwordDialog->show(false);
            // A "Password Failed" message still waiting to be dismissed would otherwise stay over
            // the list, which leaves such messages alone.
            endFailure();
            abandonLogin();
            forgetChosenUnit();
            _state = STATE_LIST;
            break;
        }
        case STATE_MANUAL_ENTRY:
            if (_addressDialog) _addressDialog->show(true);
            _state = STATE_ADDRESS_OPEN;
            break;
        case STATE_ADDRESS_ENTERED:
            if (_addressDialog && _addressDialog->isComplete()) {
                const std::string address = _addressDialog->getContentText();
                // An empty text adds no unit, yet the dialog still closes as after a valid entry.
                if (!address.empty())
                    DiscoUnitList::addManualEntry(_manualDevices, DiscoUnitList::manualEntry(address));
                _addressDialog->clearContentText();
                _state = STATE_ADDRESS_CLOSED;
            } else {
                // Refused whole, never cut down to some other address; the reason shows in the
                // dialog and the text stays there to be corrected.
                if (_addressDialog) _addressDialog->refuseEntry(kNotAnAddress);
                _state = STATE_ADDRESS_OPEN;
            }
            break;
        case STATE_ADDRESS_CLOSED:
            if (_addressDialog) _addressDialog->show(false);
            endFailure();
            _state = STATE_LIST;
            break;
        default:
            throw OV4::OV4Exception("Discovery layer: unknown state");
    }
}

// ============================================================================================
// Actions
// ============================================================================================

void DiscoLayer::handleButton(fw::CCObject* sender, unsigned int) {
    // Every button and text box of this screen reports here and is told apart by its tag. For the
    // most part the handler just sets a state, and the work is done by the next update.
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (!node) return;
    const int tag = node->getTag();
    switch (tag) {
        case TAG_MANUAL_ENTRY:
            // The login under way is dropped: nothing would ever finish or close it.
            if (loginRunning()) {
                // Hidden here because the state is about to change, and none of the manual entry
                // states closes the password dialog.
                if (_passwordDialog) _passwordDialog->show(false);
                abandonLogin();
            }
            _state = STATE_MANUAL_ENTRY;
            return;
        // An event from the text box itself counts as its OK button; the address dialog below
        // works the same way.
        case TAG_PASSWORD_OK:
        case TAG_PASSWORD_BOX:
            if (_passwordDialog) {
                const std::string typed = _passwordDialog->getContentText();
                // An empty password is never sent, nor one the login line cannot carry: the dialog
                // stays open and says why, in place of an earlier failure it answers.
                const std::string problem = typed.empty() ? kPasswordEmpty : passwordProblem(typed);
                if (!problem.empty()) {
                    endFailure();
                    _passwordDialog->refuseEntry(problem);
                    return;
                }
            }
            _state = STATE_LOGIN;
            return;
        case TAG_PASSWORD_CANCEL:
            _state = STATE_PASSWORD_CANCELLED;
            return;
        case TAG_ADDRESS_OK:
        case TAG_ADDRESS_BOX:
            _state = STATE_ADDRESS_ENTERED;
            return;
        case TAG_ADDRESS_CANCEL:
            _state = STATE_ADDRESS_CLOSED;
            return;
        default:
            break;
    }
    // Unit tiles react only while the list is up. The first touch changes the state at once, so a
    // second tile touched before the next update cannot change the unit being connected.
    if (tag < TAG_UNIT_FIRST || tag > TAG_UNIT_LAST || _state != STATE_LIST) return;
    // The tag holds the row's index in the whole list, not its place on the screen: with five
    // columns scrolled down by one row, the third tile carries TAG_UNIT_FIRST + 7 and gives row 7.
    const unsigned int row = unsigned(tag - TAG_UNIT_FIRST);
    if (row >= _discoveredDevices.rows.size()) return;
    const unsigned int previous = _discoveredDevices.selectedIndex;
    if (previous != TableDataSource::NO_INDEX) {
        // The tile of the earlier selection may be scrolled out of view and so not exist; the
        // lookup then gives null, the cast passes it on and nothing is changed.
        if (auto* button = dynamic_cast<RZ4ControlButton*>(getChildByTag(int(TAG_UNIT_FIRST + previous))))
            button->setSelected(false);
    }
    _discoveredDevices.selectDataElementByIndex(row);
    if (auto* button = dynamic_cast<RZ4ControlButton*>(node)) button->setSelected(true);
    _state = STATE_CONNECT;
}

void DiscoLayer::deviceInfoCallback(std::string const& value, OV4GuiControl* binding) {
    ControlSV* adapter = binding ? binding->getControlSV() : nullptr;
    // The attribute's name tells which of the two bindings answered. A missing binding or adapter
    // gives an empty name, which ends in the failure branch like an unexpected attribute does.
    const std::string name = adapter ? std::string(adapter->getSVRoot()) : std::string();
    if (name == "Software_Version") {
        _connecting.version = value;
        _haveVersion = true;
    } else if (name == "Instance_Name") {
        _connecting.name = value;
        _haveName = true;
    } else {
        _state = STATE_CONNECTION_FAILED;
    }
}

// ============================================================================================
// The unit list and the grid
// ============================================================================================

void DiscoLayer::populateDevices(bool empty) {
    // Done on every call, so that an interface that comes up or goes away while the screen is open
    // changes where the discovery sends its queries.
    populateNics(false);
    std::vector<DeviceDefinition> rows;
    if (!empty) {
        std::map<NetPath, Tarnhollow::DiscoveredDeviceInfo> heard;
        _manager->getDiscoveredDevices(heard);
        // Counts calls of this method, which update makes while searching, settling and showing
        // the list. The countdown therefore stands still during a login or an open dialog, and the
        // carried units are not used up meanwhile.
        if (_carryCalls > 0) {
            --_carryCalls;
            heard.insert(_carried.begin(), _carried.end());  // what is heard anew comes first
        } else {
            _carried.clear();
        }
        rows = DiscoUnitList::build(_manualDevices, heard);
    }
    // Only STATE_LIST stores the rows. While searching they merely show that some unit is there,
    // and while settling they are dropped.
    switch (_state) {
        case STATE_LIST: {
            std::vector<DefinitionBase*> records;
            // Room is reserved first so that push_back need not allocate: a failure there would
            // lose the record just created, which is not in the vector yet. If creating a record
            // throws, the handler frees those already stored.
            records.reserve(rows.size());
            try {
                for (DeviceDefinition const& row : rows) records.push_back(new DeviceDefinition(row));
            } catch (...) {
                for (DefinitionBase* record : records) delete record;
                throw;
            }
            _discoveredDevices.updateDataSource<DeviceDefinition>(records);
            break;
        }
        case STATE_SETTLING:
            break;
        case STATE_SEARCHING:
            if (!rows.empty()) _state = STATE_SETTLING;
            break;
        default:
            throw OV4::OV4Exception("Discovery layer: unexpected state while populating devices");
    }
}

void DiscoLayer::populateNics(bool) {
    if (!_discovery) return;
    // Worked out before the lock is taken, so the discovery is not held up while the interfaces
    // are being listed.
    const std::vector<std::string> destinations =
        NetworkInterfaces::broadcastAddresses(NetworkInterfaces::list());
    // The end points are shared with the discovery. The lock is held from the clear to the last
    // push_back, so whoever takes the same mutex sees the whole old list or the whole new one.
    std::lock_guard<std::recursive_mutex> lock(_discovery->getMutex());
    std::vector<Tarnhollow::TarnhollowConsoleDiscovery::IPv4Address>& endPoints = _discovery->getEndPoints();
    endPoints.clear();
    for (std::string const& destination : destinations) {
        Tarnhollow::TarnhollowConsoleDiscovery::IPv4Address bytes{};
        if (inet_pton(AF_INET, destination.c_str(), bytes.data()) == 1) endPoints.push_back(bytes);
    }
}

void DiscoLayer::removeUnitButtons() {
    // Uses the first row that was drawn, not _firstShown, which a wheel turn has already changed
    // by now. With _buttonsFrom 5 and _unitButtons 3, the tags for rows 5, 6 and 7 are removed.
    for (size_t i = 0; i < _unitButtons; ++i) removeChildByTag(int(TAG_UNIT_FIRST + _buttonsFrom + i), true);
    _unitButtons = 0;
}

void DiscoLayer::layoutGrid() {
    // Earlier tiles must have been removed before this runs, or their tags would be used twice.
    // The grid is worked out again on each call and so follows the current layout and window.
    const DiscoGrid grid(PanelLoader::getInstance()->layout, getWindowSize(), getWindowCentre());
    const size_t count = _discoveredDevices.rows.size();
    const size_t columns = size_t(std::max(1, grid.columns()));
    // A list that shrank leaves no empty grid rows at the top.
    const size_t rowsNeeded = (count + columns - 1) / columns;
    const size_t lastFirstRow = rowsNeeded > size_t(grid.rows()) ? rowsNeeded - size_t(grid.rows()) : 0;
    // Holds the scroll position within the list and at the start of a row. With those 17 units, a
    // _firstShown of 10 is row 2, is cut to row 1 and becomes 5.
    _firstShown = std::min(_firstShown / columns, lastFirstRow) * columns;
    _buttonsFrom = _firstShown;
    // The inner minimum keeps the unsigned subtraction from wrapping below zero. Here 17 - 5
    // leaves 12 tiles; a longer remainder is cut to the grid's capacity by centres.
    const std::vector<fw::CCPoint> centres = grid.centres(count - std::min(count, _firstShown));
    for (size_t k = 0; k < centres.size(); ++k) {
        const size_t i = _firstShown + k;
        DeviceDefinition const& row = _discoveredDevices.getAtIndex<DeviceDefinition>(unsigned(i));
        auto* background = fw::extension::CCScale9Sprite::create("Common/ButtonTransparent.png");
        RZ4ControlButton* button = background ? RZ4ControlButton::create(background) : nullptr;
        if (!button) continue;

        if (auto* picture = fw::extension::CCScale9Sprite::create("Common/RZ4_DiscoveryDevice.png")) {
            picture->setAnchorPoint(fw::CCPoint(0.5f, 0.f));
            picture->setPosition(fw::CCPoint(100.f, 55.f));
            button->addChild(picture, 1);
        }
        const std::string name = row.discoveryMethod == DeviceDefinition::DM_MANUAL ? "(manual)" : row.name;
        if (fw::CCLabelBMFont* label = fw::CCLabelBMFont::create("", ui::FONT_TYPE)) {
            // A long name would run over its neighbours and off the window.
            LabelFit::fitWidth(*label, name, kButtonWidth - 2.f * kTextPadding);
            label->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
            label->setPosition(fw::CCPoint(100.f, 40.f));
            button->addChild(label, 1);
        }
        if (fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(row.address.c_str(), ui::FONT_TYPE)) {
            label->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
            label->setPosition(fw::CCPoint(100.f, 20.f));
            button->addChild(label, 1);
        }
        for (auto state : {fw::extension::CCControlStateSelected, fw::extension::CCControlStateHighlighted}) {
            if (auto* on = fw::extension::CCScale9Sprite::create("Common/ButtonOn.png"))
                button->setBackgroundSpriteForState(on, state);
        }
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(DiscoLayer::handleButton),
                                                    fw::extension::CCControlEventTouchDown);
        button->setPreferredSize(fw::CCSize(kButtonWidth, kButtonHeight));
        button->setPosition(centres[k]);
        // The tile is new, so its selected look has to be taken from the row again.
        button->setSelected(row.selected);
        addChild(button, 0, int(TAG_UNIT_FIRST + i));
        // This is the length of the tag range, not the number of tiles made. If a tile in the
        // middle could not be created, the later ones are still covered by removeUnitButtons.
        _unitButtons = k + 1;
    }
}

bool DiscoLayer::ccWheelScrolled(fw::CCTouch* pointer, float lines) {
    // False means the event was not used here. Outside STATE_LIST the tiles must not be rebuilt,
    // since a login relies on the list as it stands.
    if (_state != STATE_LIST || !pointer || !isVisible()) return false;
    const fw::CCSize window = getWindowSize();
    const fw::CCPoint centre = getWindowCentre();
    const fw::CCRect area(centre.x - window.width * 0.5f, centre.y - window.height * 0.5f, window.width,
                          window.height);
    if (!area.containsPoint(convertTouchToNodeSpace(pointer))) return false;
    const DiscoGrid grid(PanelLoader::getInstance()->layout, window, centre);
    const size_t columns = size_t(std::max(1, grid.columns()));
    if (lines < 0.f) {
        _firstShown += columns;  // held within the rows by the layout
    } else if (lines > 0.f) {
        // Stops at 0, because subtracting a whole row from a smaller unsigned value would wrap to
        // a huge index.
        _firstShown = _firstShown >= columns ? _firstShown - columns : 0;
    }
    // Redrawn at once instead of at the next update, so the list follows the wheel without delay.
    removeUnitButtons();
    layoutGrid();
    return true;
}

// ============================================================================================
// Login helpers
// ============================================================================================

DeviceDefinition& DiscoLayer::selectedRow() const {
    // Needs a selected row. handleButton selects one before it sets STATE_CONNECT, and
    // forgetChosenUnit clears it after a failure or a cancel, when the login states are left.
    return _discoveredDevices.getAtSelected<DeviceDefinition>();
}

NetPath DiscoLayer::unitPath(std::string const& address) {
    NetPath path;
    path.parse("\\\\" + address, NetPath::NP_CONSOLE, true);
    return path;
}

void DiscoLayer::makeInfoBindings(std::string const& address) {
    // Bindings of an earlier attempt would let its late answer name this unit.
    destroyInfoBindings();
    // Captures this, so the bindings must not outlive the layer; destroyInfoBindings in the
    // destructor sees to that.
    auto function = [this](std::string value, OV4GuiControl* binding) { deviceInfoCallback(value, binding); };
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    NetPath version;
    version.setNode(address).setVD("Node").setAttribute("Software_Version");
    _versionBinding.reset(OV4GuiAttribute::create2(manager, version, function));
    NetPath name;
    name.setNode(address).setVD("Node").setAttribute("Instance_Name");
    _nameBinding.reset(OV4GuiAttribute::create2(manager, name, function));
    // Asks for both values now that both bindings exist. The answers come to deviceInfoCallback in
    // either order, and STATE_READ_INFO waits until it has the two.
    for (OV4GuiAttribute* binding : {_versionBinding.get(), _nameBinding.get()})
        if (ControlSV* adapter = binding->getControlSV()) adapter->getAttributeValue();
}

void DiscoLayer::destroyInfoBindings() {
    _versionBinding.reset();
    _nameBinding.reset();
}

bool DiscoLayer::loginRunning() const {
    // True while there is a login that leaving the screen or opening manual entry must undo.
    // STATE_DONE is not among these states, as its connection has been handed over.
    switch (_state) {
        case STATE_CONNECT:
        case STATE_LOGIN:
        case STATE_WAIT_LOGIN:
        case STATE_ASK_PASSWORD:
        case STATE_PASSWORD_OPEN:
        case STATE_LOGGED_IN:
        case STATE_READ_INFO:
        case STATE_CONNECTED:
        case STATE_PASSWORD_FAILED:
            return true;
        default:
            return false;
    }
}

void DiscoLayer::abandonLogin() {
    destroyInfoBindings();
    // The manager's reset also stops the discovery, which then reports every unit gone: the units
    // heard so far stay listed until the new discovery has had the rounds to hear them again, and
    // to forget one that no longer answers.
    std::map<NetPath, Tarnhollow::DiscoveredDeviceInfo> heard;
    _manager->getDiscoveredDevices(heard);
    // Units still carried from an earlier abandoned login are taken along, or a second failure
    // soon after the first would empty the list. insert keeps an entry that is already there, so
    // what was heard last wins.
    if (_carryCalls > 0) heard.insert(_carried.begin(), _carried.end());
    _carried = std::move(heard);
    Tarnhollow::TarnhollowConsoleDiscovery::Timing const& timing = discoveryTiming();
    const auto forgetAfter =
        timing.firstQuery + timing.interval * Tarnhollow::DiscoveredDeviceInfo::kTimeToLive;
    // Turns the time into update calls; the 1 makes up for the fraction that int cuts off. With a
    // first query after 1 s, an interval of 2 s, a time to live of 3 and an update every 0.5 s,
    // this is 7 / 0.5 + 1 = 15 calls.
    _carryCalls = int(std::chrono::duration<double>(forgetAfter).count() / kUpdateInterval) + 1;
    _manager->reset();
    _manager->start("");
}

void DiscoLayer::message(std::string const& text, unsigned int flags, std::string const& cause) {
    if (!_messageBox) return;
    // Over an open dialog the message goes below its panel, where it hides none of its buttons.
    fw::CCPoint at = getWindowCentre();
    for (RZ4Dialog* dialog : {_passwordDialog, _addressDialog}) {
        if (!dialog || !dialog->isShown()) continue;
        const fw::CCRect panel = dialog->getPanel()->boundingBox();
        // Lower y is further down, so the minimum moves the message down but not up. With a panel
        // bottom at 400, a gap of 8 and a box 60 high the centre goes to 362, unless the window's
        // centre is lower still.
        at.y = std::min(at.y, panel.getMinY() - kMessageGap - _messageBox->getContentSize().height * 0.5f);
    }
    // Set for every message, so one shown after a dialog has closed is back at the window's
    // centre.
    _messageBox->setPosition(at);
    _messageBox->displayMessage(text, flags, cause);
}

void DiscoLayer::tellConnectionLost(DeviceDefinition const& unit) {
    message(connectionLostText(unit), kFailure, connectionLostCause(unit));
}

std::string DiscoLayer::passwordProblem(std::string const& password) {
    // An empty result means the password can be sent; handleButton treats any other text as the
    // reason to refuse it.
    return Tarnhollow::TarnhollowConsoleDevice::canSendPassword(password) ? std::string()
                                                                          : kPasswordCannotBeSent;
}

std::string DiscoLayer::connectionLostText(DeviceDefinition const& unit) {
    // The line holds a short name whole; a longer one is said whole in the cause, never cut here.
    const std::string named = "Connection to " + (unit.name.empty() ? unit.address : unit.name) + " lost";
    // The limit is in bytes, so a name with multi-byte characters reaches it sooner than its
    // length on the screen suggests.
    return named.size() <= RZ4MessageBox::kMaxTextBytes ? named : "Connection to the unit lost";
}

std::string DiscoLayer::connectionLostCause(DeviceDefinition const& unit) {
    if (unit.name.empty()) return "The unit at " + unit.address;
    return "\"" + unit.name + "\" at " + unit.address;
}

void DiscoLayer::forgetChosenUnit() {
    // The grid is drawn again only in the list state; the tile drawn now loses its look at once.
    const unsigned int chosen = _discoveredDevices.selectedIndex;
    if (chosen != TableDataSource::NO_INDEX)
        if (auto* button = dynamic_cast<RZ4ControlButton*>(getChildByTag(int(TAG_UNIT_FIRST + chosen))))
            button->setSelected(false);
    // Comes last because the tile above is found through the index that this clears.
    _discoveredDevices.deselect();
}

void DiscoLayer::takeHeardNow(DeviceDefinition& unit) {
    std::map<NetPath, Tarnhollow::DiscoveredDeviceInfo> heard;
    _manager->getDiscoveredDevices(heard);
    // Built without the manual entries, so only what the discovery reports now can change the name
    // and version. If the address is no longer heard, the unit keeps what the touched row said.
    for (DeviceDefinition const& row : DiscoUnitList::build({}, heard)) {
        if (row.address != unit.address) continue;
        unit.name = row.name;
        unit.version = row.version;
    }
}

void DiscoLayer::endFailure() {
    // Ends only a message that waits for the user; a progress or search text is left alone.
    if (_messageBox && _messageBox->awaitsDismissal()) _messageBox->endMessage(false);
}

void DiscoLayer::fitTitle(RZ4ControlButton& button, float width) {
    button.setTitleColorForState(kAccentButtonText, fw::extension::CCControlStateNormal);
    button.setTitleColorForState(kAccentButtonText, fw::extension::CCControlStateHighlighted);
    if (fw::CCNode* title = button.getTitleLabelForState(fw::extension::CCControlStateNormal)) {
        const float wide = title->getContentSize().width;
        const float room = width - 2.f * kTextPadding;
        // Shrinks a title that is too wide but does not enlarge a short one. A button 160 wide has
        // room for 140, so a title 175 wide is scaled to 0.8.
        if (wide > room) title->setScale(room / wide);
    }
    button.setPreferredSize(fw::CCSize(width, ui::BUTTON_HEIGHT));
}
