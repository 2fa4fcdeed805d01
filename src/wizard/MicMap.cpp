/*
 * Builds the measurement picture from one table and keeps it in step with two texts from the unit.
 * The constructor subscribes first and then makes the nodes in table order. Each callback turns
 * its text into a number, positionCount or currentPosition, and calls setUp, which sets
 * visibility, colours and places again from the two. The texts may therefore come in either order,
 * and the setUp at the end of the constructor picks up whatever arrived before the nodes existed.
 */
#include "wizard/MicMap.h"

#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiSVString.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCSprite.h"
#include "link/NetPath.h"

namespace {

constexpr char const* kMicMapFont = "Fonts/HelNeueBold30.fnt";
const fw::ccColor3B kMicMapIdleGrey{153, 153, 153};
const fw::ccColor3B kMicMapCurrentWhite{255, 255, 255};

// One row of the picture table; exactly one of image and text is set, and makeMicMapNode chooses
// sprite or label by image.
struct MicMapPicture {
    char const* image;  ///< null for a label
    char const* text;
    fw::CCPoint position;
    float scale;
    fw::CCPoint anchor;
};

// The row order must match MicMap::Node, because setUp reaches the nodes by those indices; the
// four labels come last, from index 5.
const MicMapPicture kMicMapPictures[] = {
    {"Wizard/AutoEQ_Speaker.png", nullptr, fw::CCPoint(-130.f, 115.f), 0.5f, fw::CCPoint(0.5f, 0.f)},
    {"Wizard/AutoEQ_Speaker.png", nullptr, fw::CCPoint(130.f, 115.f), 0.5f, fw::CCPoint(0.5f, 0.f)},
    {"Wizard/AutoEQ_EquiTri.png", nullptr, fw::CCPoint(0.f, 0.f), 1.f, fw::CCPoint(0.5f, 0.5f)},
    {"Wizard/AutoEQ_RTAmic.png", nullptr, fw::CCPoint(0.f, 0.f), 0.5f, fw::CCPoint(0.5f, 1.f)},
    {"Wizard/CircleActive.png", nullptr, fw::CCPoint(0.f, 0.f), 0.5f, fw::CCPoint(0.5f, 0.5f)},
    {nullptr, "1", fw::CCPoint(0.f, -115.f), 1.f, fw::CCPoint(0.5f, 0.4f)},
    // Left of the triangle's leg with room to spare: the digit's top corner reaches toward the line.
    {nullptr, "2", fw::CCPoint(-64.f, -57.f), 1.f, fw::CCPoint(0.5f, 0.4f)},
    {nullptr, "3", fw::CCPoint(44.f, -173.f), 1.f, fw::CCPoint(0.5f, 0.4f)},
    {nullptr, "4", fw::CCPoint(67.f, -231.f), 1.f, fw::CCPoint(0.5f, 0.4f)},
};
constexpr int kMicMapPositionLabels = 4;

/// The picture's sprite or label; a plain node in its place when the asset cannot be loaded, so the
/// map still keeps its state.
fw::CCNode* makeMicMapNode(MicMapPicture const& picture) {
    fw::CCNode* node = nullptr;
    if (picture.image)
        node = fw::CCSprite::create(picture.image);
    else
        node = fw::CCLabelBMFont::create(picture.text, kMicMapFont);
    return node ? node : fw::CCNode::create();
}

// The plain node that stands in for a label whose font failed to load is no CCLabelBMFont, so the
// cast skips it.
void colourMicMapLabel(fw::CCNode* node, fw::ccColor3B value) {
    if (auto* label = dynamic_cast<fw::CCLabelBMFont*>(node)) label->setColor(value);
}

Tarnhollow::NetPath micMapWizardPath(char const* stateVariable) {
    Tarnhollow::NetPath path;
    path.setNode(OV4::KivString(ControlServices::_deviceDefinition.address))
        .setVD("Node")
        .addObject("Wizard")
        .setSV(stateVariable);
    return path;
}

}  // namespace

MicMap* MicMap::create(bool isStatic) {
    return fw::ccCreate<MicMap>(fw::ccConstructed{}, isStatic);
}

// The static form leaves positionCount at -1 and sets position 0, so setUp takes its microphone
// branch and puts the microphone on label 1, at (0, -115).
MicMap::MicMap(bool isStatic) {
    if (isStatic) {
        currentPosition = 0;
    } else {
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        measurementsBinding = OV4GuiSVString::create(
            manager, micMapWizardPath("AutoEQMeasurements"),
            [this](std::string text) { autoEQMeasurementsSVChanged(std::move(text)); }, CT_SUBSCRIBE);
        // A constructor that throws never reaches its destructor, so the first binding has to be
        // deleted here when the second one fails.
        try {
            positionBinding = OV4GuiSVString::create(
                manager, micMapWizardPath("CurrentMicPosition"),
                [this](std::string text) { currentMicPositionSVChanged(std::move(text)); }, CT_SUBSCRIBE);
        } catch (...) {
            delete measurementsBinding;
            throw;
        }
    }
    for (MicMapPicture const& picture : kMicMapPictures) {
        fw::CCNode* node = makeMicMapNode(picture);
        node->setPosition(picture.position);
        node->setScale(picture.scale);
        node->setAnchorPoint(picture.anchor);
        if (!picture.image) node->setVisible(false);
        addChild(node, 0);
        nodes.push_back(node);
    }
    setUp();
}

MicMap::~MicMap() {
    delete measurementsBinding;
    delete positionBinding;
}

// --- The unit's texts ---

void MicMap::autoEQMeasurementsSVChanged(std::string text) {
    if (text == "2 (Good)")
        positionCount = 2;
    else if (text == "3 (Better)")
        positionCount = 3;
    else if (text == "4 (Best)")
        positionCount = 4;
    else
        positionCount = -1;
    setUp();
}

void MicMap::currentMicPositionSVChanged(std::string text) {
    static char const* const kNames[] = {"One", "Two", "Three", "Four"};
    // Cleared before the search, so an unlisted text leaves -1; "Three" gives 2.
    currentPosition = -1;
    for (int i = 0; i < 4; ++i)
        if (text == kNames[i]) currentPosition = i;
    setUp();
}

// For example, count 3 and position 1 show labels 1 to 3 with "2" in white, the marker at (-64,
// -57) and no microphone.
void MicMap::setUp() {
    // A binding may deliver while the constructor runs, before the picture exists.
    if (nodes.size() != sizeof kMicMapPictures / sizeof kMicMapPictures[0]) return;
    // Hiding all four first means a count that drops from 4 to 2 leaves no old labels behind.
    for (int i = 0; i < kMicMapPositionLabels; ++i) nodes[FIRST_LABEL + i]->setVisible(false);
    if (positionCount >= 2 && positionCount <= 4) {
        for (int i = 0; i < positionCount; ++i) {
            fw::CCNode* label = nodes[FIRST_LABEL + i];
            colourMicMapLabel(label, i == currentPosition ? kMicMapCurrentWhite : kMicMapIdleGrey);
            label->setVisible(true);
        }
    }
    fw::CCNode* microphone = nodes[MICROPHONE];
    if (currentPosition == 0) {
        microphone->setPosition(nodes[FIRST_LABEL]->getPosition());
        microphone->setVisible(true);
    } else {
        microphone->setVisible(false);
    }
    fw::CCNode* marker = nodes[MARKER];
    if (positionCount > 0) {
        // With position -1 the index would be 4, the marker itself, so the marker just stays where
        // it last stood.
        if (currentPosition >= 0) marker->setPosition(nodes[FIRST_LABEL + currentPosition]->getPosition());
        marker->setVisible(true);
        microphone->setVisible(false);
    } else {
        marker->setVisible(false);
    }
}
