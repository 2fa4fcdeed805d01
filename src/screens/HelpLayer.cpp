/*
 * Puts up the help picture that belongs to the screen the user left, and sends the user back there
 * on request. On load it asks ScreenHost for the saved screen and wizard sub-state, turns the pair
 * into a file name with pictureFor and swaps that texture into the panel's image. The back button
 * hands the same saved pair to the scene as a request, so the switch itself is the scene's work.
 * The saved pair is read afresh both times; nothing of it is kept here.
 */
#include "screens/HelpLayer.h"

#include <iterator>

#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "shell/MainScene.h"

namespace {

// One row of the lookup in pictureFor: the scene's screen number and the file handed to the
// texture cache.
struct Picture {
    int screen;
    const char* file;
};

// The screens with a help picture of their own; the wizard's depend on its menu (below).
const Picture kPictures[] = {
    {MainScene::SCREEN_HOME, "Help/home.png"},
    {MainScene::SCREEN_UTILITIES, "Help/system_info.png"},
    {MainScene::SCREEN_PRESETS, "Help/presets.png"},
    {MainScene::SCREEN_IO_METERS, "Help/meters.png"},
    {MainScene::SCREEN_ROOM_EQ, "Help/autoeq.png"},
    {MainScene::SCREEN_GEQ, "Help/geq.png"},
    {MainScene::SCREEN_ZRN, "Help/zrn.png"},
    {MainScene::SCREEN_RTA, "Help/rta.png"},
    {MainScene::SCREEN_SIGNAL_GENERATOR, "Help/sig_gen.png"},
    {MainScene::SCREEN_SUBHARMONIC_SYNTH, "Help/sub-synth.png"},
    {MainScene::SCREEN_COMPRESSOR, "Help/compressor.png"},
    {MainScene::SCREEN_INPUT_DELAY, "Help/input_delay.png"},
    {MainScene::SCREEN_CROSSOVER, "Help/crossover.png"},
    {MainScene::SCREEN_OUTPUT_PEQ, "Help/peq.png"},
    {MainScene::SCREEN_LIMITER, "Help/limiter.png"},
    {MainScene::SCREEN_OUTPUT_DELAY, "Help/alignment_delay.png"},
};

// Indexed by the wizard sub-state less the main menu's.
const char* const kWizardPictures[] = {
    "Help/wizard.png",
    "Help/wizard_autoeq_options.png",
    "Help/wizard_options.png",
};

}  // namespace

HelpLayer* HelpLayer::create() {
    return fw::ccCreate<HelpLayer>();
}

HelpLayer::~HelpLayer() {
    // Done on destruction rather than in backPressed, so the menu bar is unlocked however the
    // screen goes away.
    if (ScreenHost* scene = ScreenHost::current()) scene->lockMenuBar(false);
}

const char* HelpLayer::getDisplayName() {
    return "Help";
}

const char* HelpLayer::getPanelName() {
    return "Help";
}

const char* HelpLayer::pictureFor(int savedScreen, int savedWizardState) {
    if (savedScreen == MainScene::SCREEN_WIZARD) {
        // The sub-states count up from WIZARD_MAIN_MENU: that value gives index 0 and
        // "Help/wizard.png", two more gives index 2 and "Help/wizard_options.png". Anything below
        // or past the table gives null.
        const int index = savedWizardState - MainScene::WIZARD_MAIN_MENU;
        if (index >= 0 && index < int(std::size(kWizardPictures))) return kWizardPictures[index];
        return nullptr;
    }
    for (Picture const& picture : kPictures)
        if (picture.screen == savedScreen) return picture.file;
    return nullptr;
}

// ============================================================================================
// Lifecycle
// ============================================================================================

void HelpLayer::onLoad() {
    setTouchEnabled(true);

    // A missing button, or a component of another type, is passed over, and the rest of the load
    // still runs.
    auto found = components->find("BackButton");
    if (found != components->end())
        if (auto* back = dynamic_cast<RZ4ControlButton*>(found->second))
            back->addTargetWithActionForControlEvents(this, cccontrol_selector(HelpLayer::backPressed),
                                                      fw::extension::CCControlEventTouchUpInside);

    ScreenHost const* scene = ScreenHost::current();
    const char* file = scene ? pictureFor(scene->getSavedScreen(), scene->getSavedWizardState()) : nullptr;
    // Without a scene or a matching picture the image component is not touched.
    if (!file) return;
    found = components->find("HelpImage");
    if (found == components->end()) return;
    if (auto* image = dynamic_cast<fw::CCSprite*>(found->second))
        image->setTexture(fw::CCTextureCache::sharedTextureCache()->addImage(file));
}

void HelpLayer::update(float) {}

// ============================================================================================
// Input
// ============================================================================================

void HelpLayer::backPressed(fw::CCObject*, unsigned int) {
    ScreenHost* scene = ScreenHost::current();
    // A release that arrives once another screen is current is dropped, since it would otherwise
    // ask the scene to leave that screen.
    if (!scene || scene->getCurrentScreen() != MainScene::SCREEN_HELP) return;
    scene->requestScreen(scene->getSavedScreen());
    // The sub-state goes with the screen, so help opened from a wizard menu asks for that same
    // menu again.
    scene->requestWizardState(scene->getSavedWizardState());
}

bool HelpLayer::ccTouchBegan(fw::CCTouch*, fw::CCEvent*) {
    // In targeted touch delivery a refused touch brings no further calls, which is why the three
    // handlers below are empty.
    return false;
}

void HelpLayer::ccTouchMoved(fw::CCTouch*, fw::CCEvent*) {}

void HelpLayer::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {}

void HelpLayer::ccTouchCancelled(fw::CCTouch*, fw::CCEvent*) {}
