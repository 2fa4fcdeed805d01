// PanelLoader: loadComponent and the element table.
#include <tinyxml.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4Layer.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ButtonBump.h"
#include "controls/bound/OV4ComboBox.h"
#include "controls/bound/OV4CompRatioSlider.h"
#include "controls/bound/OV4Meter.h"
#include "controls/bound/OV4Slider.h"
#include "controls/bound/PeakMeter.h"
#include "controls/bound/labels/OV4LabelBMString.h"
#include "controls/bound/labels/OV4LabelString.h"
#include "controls/bound/labels/OV4ZRNFilterModeBMFloat.h"
#include "controls/panel/PanelAttributes.h"
#include "controls/panel/PanelElementRegistry.h"
#include "controls/panel/PanelLoader.h"
#include "controls/widgets/RZ4ComboBox.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4Slider.h"
#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/CCString.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCImage.h"
#include "framework/model/resources/CCTextureCache.h"
#include "link/NetPath.h"

using Attr = PanelAttributes;

/// One element being built, with what every component reads before it is made.
struct PanelLoader::Build {
    TiXmlElement* element;
    std::string name;
    PanelInfo& panel;
    std::string const& context;
    bool bound = false;  // "isOV4" is "true"
    bool hasOnValue = false;
    double onValue = 1.0;
    std::string offText, onText;
    float bumpPercent = 0.f;
    bool horizontal = false, inverted = false, manual = false;
    Tarnhollow::NetPath path;
    fw::CCRect frame;

    Build(TiXmlElement* e, PanelInfo& p, std::string const& c)
        : element(e), name(e->Value()), panel(p), context(c) {}
};

namespace {

// Mobile labels are drawn at two thirds of their size.
constexpr float kMobileLabelScale = 0.666f;

// Meter step lists are read from their first 63 characters.
constexpr size_t kMaxStepText = 63;

// Combo box options beyond this length were a fault of the format; the text is still used whole.
constexpr size_t kOptionsLimit = 1024;

/// Label "align" to anchor point.
fw::CCPoint anchorForAlign(std::string const& align) {
    static const std::map<std::string, fw::CCPoint> anchors = {
        {"left", {0.f, 0.5f}},       {"right", {1.f, 0.5f}},     {"bottom", {0.5f, 0.f}},
        {"top", {0.5f, 1.f}},        {"leftbottom", {0.f, 0.f}}, {"lefttop", {0.f, 1.f}},
        {"rightbottom", {1.f, 0.f}}, {"righttop", {1.f, 1.f}},
    };
    auto it = anchors.find(align);
    return it == anchors.end() ? fw::CCPoint(0.5f, 0.5f) : it->second;
}

/// Text box "inputMode" words; absent, "any" or anything else keeps the box's default.
bool inputModeFor(std::string const& word, RZ4TextBox::RZ4TextBoxInputMode& mode) {
    static const std::map<std::string, RZ4TextBox::RZ4TextBoxInputMode> modes = {
        {"numeric", RZ4TextBox::kRZ4TextBoxInputModeNumeric},
        {"decimal", RZ4TextBox::kRZ4TextBoxInputModeDecimal},
        {"phonenumber", RZ4TextBox::kRZ4TextBoxInputModePhoneNumber},
        {"email", RZ4TextBox::kRZ4TextBoxInputModeEmail},
        {"url", RZ4TextBox::kRZ4TextBoxInputModeUrl},
        {"ipv4", RZ4TextBox::kRZ4TextBoxInputModeIPv4},
        {"ipv6", RZ4TextBox::kRZ4TextBoxInputModeIPv6},
    };
    auto it = modes.find(word);
    if (it == modes.end()) return false;
    mode = it->second;
    return true;
}

/// Splits combo box options "value;label|value|...": values in order, each value's first label
/// (itself when it has none). Empty items are skipped.
void parseOptions(std::string const& text, std::vector<std::string>& items,
                  std::map<std::string, std::string>& labels) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        const std::string item = text.substr(start, bar - start);
        start = bar + 1;
        if (item.empty()) continue;
        const size_t semicolon = item.find(';');
        const std::string value = item.substr(0, semicolon);
        const std::string label = semicolon == std::string::npos ? value : item.substr(semicolon + 1);
        items.push_back(value);
        labels.emplace(value, label);
    }
}

/// A one-pixel white texture, shared by every group's debug fill.
fw::CCTexture2D* whitePixel() {
    const char* const key = "PanelLoader/whitePixel";
    fw::CCTextureCache* cache = fw::CCTextureCache::sharedTextureCache();
    if (fw::CCTexture2D* texture = cache->textureForKey(key)) return texture;
    fw::CCImage image;
    if (!image.initWithRGBA({255, 255, 255, 255}, 1, 1)) return nullptr;
    return cache->addUIImage(&image, key);
}

/// The numbers of a comma list, empty entries skipped.
std::vector<float> stepValues(std::string text) {
    if (text.size() > kMaxStepText) text.resize(kMaxStepText);
    std::vector<float> values;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string entry = text.substr(start, comma - start);
        start = comma + 1;
        if (!entry.empty()) values.push_back(PanelAttributes::toFloat(std::strtod(entry.c_str(), nullptr)));
    }
    return values;
}

void tint(fw::CCNode* node, fw::ccColor3B colour) {
    if (auto* rgba = dynamic_cast<fw::CCRGBAProtocol*>(node)) rgba->setColor(colour);
}

}  // namespace

// ============================================================================================
// One component
// ============================================================================================

fw::CCNode* PanelLoader::loadComponent(TiXmlElement* element, PanelInfo& panel, fw::CCNode* parent,
                                       std::string const& context) {
    Build b(element, panel, context);
    b.bound = Attr::isTrue(element, "isOV4");
    b.hasOnValue = element->Attribute("onValue") != nullptr;
    b.onValue = Attr::number(element, "onValue", 1.f);
    b.offText = Attr::text(element, "offText");
    b.onText = Attr::text(element, "onText");
    b.bumpPercent = Attr::number(element, "bumpPercent", 0.f);
    b.horizontal = Attr::isTrue(element, "horizontal");
    b.inverted = Attr::isTrue(element, "inverted");
    b.manual = Attr::isTrue(element, "manual");
    b.path = svPath(Attr::text(element, "sv"), context);
    componentFrame(element, parent ? parent->getContentSize() : viewRect.size, b.frame);

    fw::CCNode* node = makeComponent(b);
    if (!node) return nullptr;

    node->setTag(Attr::integer(element, "tag", 0));
    node->setPosition(b.frame.origin);

    if (b.name == "Group") {
        if (const char* debug = element->Attribute("debug")) {
            const fw::ccColor4B colour = colorAndAlphaFromString(debug);
            if (fw::CCSprite* fill = fw::CCSprite::createWithTexture(whitePixel())) {
                fill->setAnchorPoint(fw::CCPoint(0.f, 0.f));
                fill->setScaleX(b.frame.size.width);
                fill->setScaleY(b.frame.size.height);
                fill->setColor(fw::ccc3(colour.r, colour.g, colour.b));
                fill->setOpacity(colour.a);
                node->addChild(fill);
            }
        }
        layoutSubComponents(element, b.frame, panel);
        try {
            for (TiXmlElement* child = element->FirstChildElement(); child;
                 child = child->NextSiblingElement())
                loadComponent(child, panel, node, context);
        } catch (...) {
            node->cleanup();  // not yet on the panel, whose own clean-up would miss it
            throw;
        }
    }

    if (const char* id = element->Attribute("id")) panel.idMap[id] = node;
    if (Attr::text(element, "visible") == "false") node->setVisible(false);
    const int z = Attr::integer(element, "layer", 0);

    if (_currentPanelRoot) _currentPanelRoot->addChildOV4(node);
    if (parent) parent->addChild(node, z);
    return node;
}

// ============================================================================================
// The element table
// ============================================================================================

fw::CCNode* PanelLoader::makeComponent(Build& b) {
    if (b.name == "Group") return makeGroup(b);
    if (b.name == "TextBox") return makeTextBox(b);
    if (b.name == "Image") return makeImage(b);
    if (b.name == "Label" || b.name == "ZRNFilterMode") return makeLabel(b);
    if (b.name == "Button") return makeButton(b);
    if (b.name == "Meter") return makeMeter(b);
    if (b.name == "PeakMeter") return makePeakMeter(b);
    if (b.name == "Slider" || b.name == "CompRatioSlider") return makeSlider(b);
    if (b.name == "ComboBox") return makeComboBox(b);
    if (PanelElementRegistry::isGraphName(b.name) || PanelElementRegistry::isWidgetName(b.name))
        return makeRegistered(b);
    // "Blank" only takes part in automatic layout; any other name makes nothing, subtree and all.
    return nullptr;
}

std::string PanelLoader::defaultImage(char const* tablet, char const* mobile) const {
    return layout == 1 ? tablet : mobile;
}

fw::CCNode* PanelLoader::makeGroup(Build& b) {
    fw::CCNode* group = fw::CCNode::create();
    group->setContentSize(b.frame.size);
    group->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    return group;
}

fw::CCNode* PanelLoader::makeTextBox(Build& b) {
    TiXmlElement const* e = b.element;
    const std::string placeholder = Attr::text(e, "placeholderText");
    const char* fontFile = e->Attribute("fontFile");
    // The placeholder is read as what an empty box stands for (an empty proxy port is the default
    // port): grey, it shows on the black box and stays apart from typed text.
    RZ4TextBox* box =
        RZ4TextBox::create(fw::ccBLACK, placeholder.c_str(), b.frame.size, fw::kCCTextAlignmentCenter,
                           fontFile, fontFile ? fontFile : "Arial", 15.f, Attr::number(e, "margin", 0.f),
                           fw::ccWHITE, nsGuiSpecification::ccLIGHT_GREY);
    if (!box) {
        report("PanelLoader: TextBox could not be made (font \"" + Attr::text(e, "fontFile") +
               "\"); skipped");
        return nullptr;
    }
    box->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    const std::string mode = Attr::text(e, "inputMode");
    RZ4TextBox::RZ4TextBoxInputMode named;
    if (inputModeFor(mode, named)) {
        box->setInputMode(named);
    } else if (mode == "custom" && e->Attribute("regex")) {
        if (!box->setCustomInputMode(e->Attribute("regex")))
            report("PanelLoader: TextBox regex \"" + Attr::text(e, "regex") + "\" does not compile; ignored");
    }
    return box;
}

fw::CCNode* PanelLoader::makeImage(Build& b) {
    TiXmlElement const* e = b.element;
    const std::string imageName = Attr::text(e, "imageName");
    const char* stretchMode = e->Attribute("stretchMode");
    fw::CCNode* image = nullptr;
    if (!stretchMode || std::string(stretchMode) == "scale9") {
        if (auto* sprite = fw::extension::CCScale9Sprite::create(imageName.c_str())) {
            sprite->setPreferredSize(b.frame.size);
            image = sprite;
        }
    } else if (fw::CCSprite* sprite = fw::CCSprite::create(imageName.c_str())) {
        const fw::CCPoint scale = imageScale(stretchMode, sprite->getContentSize(), b.frame.size);
        sprite->setScaleX(scale.x);
        sprite->setScaleY(scale.y);
        image = sprite;
    }
    if (!image) {
        report("PanelLoader: image \"" + imageName + "\" not found; Image skipped");
        return nullptr;
    }
    image->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    tint(image, colorFromString(e->Attribute("color")));
    return image;
}

fw::CCNode* PanelLoader::makeLabel(Build& b) {
    TiXmlElement const* e = b.element;
    const std::string text = Attr::text(e, "text");
    const char* fontFile = e->Attribute("fontFile");
    const std::string font = Attr::text(e, "font", "Arial");
    fw::CCNode* label = nullptr;
    if (b.bound) {
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        if (fontFile && b.name == "ZRNFilterMode") {
            auto* mode = OV4ZRNFilterModeBMFloat::create(text.c_str(), fontFile, manager, b.path, -1.f,
                                                         fw::kCCTextAlignmentLeft, fw::CCPointZero);
            if (mode) mode->setFilterNumber(static_cast<uint32_t>(Attr::integer(e, "filterNum", 0)));
            label = mode;
        } else if (fontFile) {
            label = OV4LabelBMString::create(text.c_str(), fontFile, manager, b.path, -1.f,
                                             fw::kCCTextAlignmentLeft, fw::CCPointZero);
        } else {
            label = OV4LabelString::create(text.c_str(), font.c_str(), labelFontSize, manager, b.path);
        }
    } else if (fontFile) {
        if (fw::CCLabelBMFont* bm = fw::CCLabelBMFont::create(text.c_str(), fontFile)) {
            bm->setScale(1.f);
            label = bm;
        }
    } else {
        label = fw::CCLabelTTF::create(text.c_str(), font.c_str(), labelFontSize);
    }
    if (!label) {
        report("PanelLoader: " + b.name + " font \"" + (fontFile ? fontFile : font) +
               "\" not found; skipped");
        return nullptr;
    }
    tint(label, colorFromString(e->Attribute("color")));
    label->setAnchorPoint(anchorForAlign(Attr::text(e, "align", "center")));
    if (layout == 0) label->setScale(kMobileLabelScale);
    return label;
}

fw::CCNode* PanelLoader::makeButton(Build& b) {
    TiXmlElement const* e = b.element;
    const std::string labelText = Attr::text(e, "labelText");
    const std::string fontFile = Attr::text(e, "labelFontFile", "Fonts/HelNeue22.fnt");
    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(labelText.c_str(), fontFile.c_str());
    if (!label) {
        report("PanelLoader: Button font \"" + fontFile + "\" not found; skipped");
        return nullptr;
    }
    label->setColor(colorFromString(e->Attribute("labelColor")));
    if (layout != 1) label->setScale(kMobileLabelScale);

    const std::string normal =
        Attr::text(e, "normalImage", defaultImage("Common/Button.png", "Common/Button_mobile.png").c_str());
    fw::extension::CCScale9Sprite* background = fw::extension::CCScale9Sprite::create(normal.c_str());
    if (!background) {
        report("PanelLoader: image \"" + normal + "\" not found; Button skipped");
        return nullptr;
    }

    RZ4ControlButton* button = nullptr;
    if (!b.bound) {
        button = RZ4ControlButton::create(label, background);
    } else if (b.bumpPercent != 0.f) {
        button =
            OV4ButtonBump::create(label, background, *ControlServices::getCtrlMgr(), b.path, b.bumpPercent);
    } else {
        // With "onValue" the button always writes it (one of a select-one group); without it the
        // button toggles between 0 and 1.
        const double offValue = b.hasOnValue ? b.onValue : 0.0;
        button =
            OV4Button::create(label, background, *ControlServices::getCtrlMgr(), b.path, offValue, b.onValue);
    }
    if (!button) {
        report("PanelLoader: Button could not be made; skipped");
        return nullptr;
    }

    const std::string highlighted = Attr::text(
        e, "highlightedImage",
        defaultImage("Common/ButtonHighlighted.png", "Common/ButtonHighlighted_mobile.png").c_str());
    const std::string selected = Attr::text(
        e, "selectedImage", defaultImage("Common/ButtonOn.png", "Common/ButtonOn_mobile.png").c_str());
    if (auto* sprite = fw::extension::CCScale9Sprite::create(highlighted.c_str()))
        button->setBackgroundSpriteForState(sprite, fw::extension::CCControlStateHighlighted);
    if (auto* sprite = fw::extension::CCScale9Sprite::create(selected.c_str()))
        button->setBackgroundSpriteForState(sprite, fw::extension::CCControlStateSelected);
    const std::string offTitle = b.offText.empty() ? labelText : b.offText;
    const std::string onTitle = b.onText.empty() ? labelText : b.onText;
    button->setTitleForState(fw::CCString::create(offTitle), fw::extension::CCControlStateNormal);
    button->setTitleForState(fw::CCString::create(onTitle), fw::extension::CCControlStateSelected);
    // A bound button shows the unit's on value lit (highlighted), so its on title goes there too.
    if (b.bound && !b.onText.empty())
        button->setTitleForState(fw::CCString::create(onTitle), fw::extension::CCControlStateHighlighted);
    button->setPreferredSize(b.frame.size);
    button->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    return button;
}

fw::CCNode* PanelLoader::makeMeter(Build& b) {
    TiXmlElement const* e = b.element;
    const std::string background = Attr::text(
        e, "backgroundImage", defaultImage("Common/MeterBG.png", "Common/MeterBG_mobile.png").c_str());
    const std::string fill = Attr::text(
        e, "fillImage", defaultImage("Common/MeterFill.png", "Common/MeterFill_mobile.png").c_str());
    const float min = Attr::number(e, "min", 0.f);
    const float max = Attr::number(e, "max", 1.f);
    const float value = Attr::number(e, "value", 1.f);

    OV4Meter* bound = nullptr;
    RZ4Meter* meter = nullptr;
    if (b.bound) {
        const CONTROL_TYPE type = b.manual ? CT_METER_ON_REQUEST : CT_METER_POLLED;
        meter = bound = OV4Meter::create(background.c_str(), fill.c_str(), *ControlServices::getCtrlMgr(),
                                         b.path, type, b.horizontal, b.inverted, min, max);
    } else {
        meter = RZ4Meter::create(background.c_str(), fill.c_str());
    }
    if (!meter) {
        report("PanelLoader: Meter could not be made; skipped");
        return nullptr;
    }
    meter->setMinimumValue(min);
    meter->setMaximumValue(max);
    for (float step : stepValues(Attr::text(e, "step"))) meter->setStepValue(step);
    if (bound)
        bound->updateControl(value);
    else
        meter->setValue(value);
    meter->setPreferredSize(b.frame.size);
    meter->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    return meter;
}

fw::CCNode* PanelLoader::makePeakMeter(Build& b) {
    if (!b.bound) return nullptr;  // a peak meter exists only bound to its unit's meter
    TiXmlElement const* e = b.element;
    const std::string background = Attr::text(
        e, "backgroundImage", defaultImage("Common/MeterBG.png", "Common/MeterBG_mobile.png").c_str());
    const std::string fill = Attr::text(
        e, "fillImage", defaultImage("Common/MeterFill.png", "Common/MeterFill_mobile.png").c_str());
    const std::string peak = Attr::text(e, "peakImage", "Common/levelTop.png");
    PeakMeter* meter = PeakMeter::create(background.c_str(), fill.c_str(), peak.c_str(),
                                         *ControlServices::getCtrlMgr(), b.path, 0.f, 100.f);
    if (!meter) {
        report("PanelLoader: PeakMeter could not be made; skipped");
        return nullptr;
    }
    meter->setPreferredSize(b.frame.size);
    meter->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    const float min = Attr::number(e, "min", 0.f);
    const float max = Attr::number(e, "max", 1.f);
    const float value = Attr::number(e, "value", 1.f);
    // The meter starts on 0..1: a range above it needs its top raised before its bottom, or the
    // bottom would be refused as above the top.
    if (min > meter->getMaximumValue()) {
        meter->setMaximumValue(max);
        meter->setMinimumValue(min);
    } else {
        meter->setMinimumValue(min);
        meter->setMaximumValue(max);
    }
    meter->setValue(value);
    meter->setPeakLevel(value);
    meter->setUpperSignalThreshold(Attr::number(e, "ust", 1.f));
    meter->setLowerSignalThreshold(Attr::number(e, "lst", 1.f));
    return meter;
}

fw::CCNode* PanelLoader::makeSlider(Build& b) {
    TiXmlElement const* e = b.element;
    const std::string background = Attr::text(
        e, "backgroundImage", defaultImage("Common/SliderBG.png", "Common/SliderBG_mobile.png").c_str());
    const std::string progress =
        Attr::text(e, "progressImage",
                   defaultImage("Common/SliderProgress.png", "Common/SliderProgress_mobile.png").c_str());
    const std::string knob = Attr::text(
        e, "knobImage", defaultImage("Common/SliderKnob.png", "Common/SliderKnob_mobile.png").c_str());

    RZ4Slider* slider = nullptr;
    if (b.bound) {
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        if (b.name == "CompRatioSlider")
            slider = OV4CompRatioSlider::create(background.c_str(), progress.c_str(), knob.c_str(), manager,
                                                b.path, 0.f, 100.f);
        else
            slider = OV4Slider::create(background.c_str(), progress.c_str(), knob.c_str(), manager, b.path,
                                       0.f, 100.f);
    } else {
        slider = RZ4Slider::create(background.c_str(), progress.c_str(), knob.c_str());
        if (slider) {
            slider->setMinimumValue(Attr::number(e, "min", 0.f));
            slider->setMaximumValue(Attr::number(e, "max", 1.f));
            slider->setValue(Attr::number(e, "value", 0.5f));
        }
    }
    if (!slider) {
        report("PanelLoader: " + b.name + " could not be made; skipped");
        return nullptr;
    }
    tint(slider->getProgressSprite(), colorFromString(e->Attribute("color")));
    slider->setPreferredSize(b.frame.size);
    slider->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    return slider;
}

fw::CCNode* PanelLoader::makeComboBox(Build& b) {
    TiXmlElement const* e = b.element;
    const char* options = e->Attribute("options");
    if (!options) {
        report("PanelLoader: ComboBox without options skipped");
        return nullptr;
    }
    const std::string optionText(options);
    if (optionText.size() >= kOptionsLimit)
        report("PanelLoader: ComboBox options of " + std::to_string(optionText.size()) +
               " characters (limit 1023); all are used");
    std::vector<std::string> items;
    std::map<std::string, std::string> labels;
    parseOptions(optionText, items, labels);

    const int select = Attr::integer(e, "select", 0);
    const char* fontFile = e->Attribute("fontFile");
    const std::string main = Attr::text(e, "mainBackground", "Common/Picker.png");
    const std::string button = Attr::text(e, "dropDownButton", "Common/ArrowButtonDown.png");
    const std::string cell = Attr::text(e, "cellBackground", "Common/Picker.png");
    const std::string table = Attr::text(e, "tableBackground", "Common/ComboBox.png");
    const float inset = Attr::number(e, "inset", 0.f);
    const int direction =
        Attr::text(e, "openDirection") == "up" ? RZ4ComboBox::EXPAND_UP : RZ4ComboBox::EXPAND_DOWN;
    const int listFontSize = 20;

    RZ4ComboBox* box = nullptr;
    if (b.bound)
        box = OV4ComboBox::create(items, labels, select, b.frame.size, main.c_str(), button.c_str(),
                                  button.c_str(), cell.c_str(), table.c_str(), listFontSize, inset, direction,
                                  *ControlServices::getCtrlMgr(), b.path, fontFile);
    else
        box = RZ4ComboBox::create(items, labels, select, b.frame.size, main.c_str(), button.c_str(),
                                  button.c_str(), cell.c_str(), table.c_str(), listFontSize, inset, direction,
                                  fontFile);
    if (!box)
        report("PanelLoader: ComboBox could not be made (font \"" + Attr::text(e, "fontFile") +
               "\"); skipped");
    return box;
}

fw::CCNode* PanelLoader::makeRegistered(Build& b) {
    PanelElementRegistry::Entry const* entry = PanelElementRegistry::find(b.name);
    if (!entry) {
        report("PanelLoader: no factory registered for " + b.name + "; skipped");
        return nullptr;
    }
    fw::CCNode* node = nullptr;
    if (entry->graph) {
        node = entry->createGraph(b.context);
        if (node) {
            if (entry->ticksForGraphType) entry->ticksForGraphType(node, b.name.c_str());
            if (entry->setPreferredSize) entry->setPreferredSize(node, b.frame.size);
            node->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
        }
    } else {
        node = entry->createWidget(*b.element, b.frame.size);
    }
    if (!node) report("PanelLoader: " + b.name + " could not be made; skipped");
    return node;
}
