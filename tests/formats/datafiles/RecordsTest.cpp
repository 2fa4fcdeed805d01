/*
 * Tests the records that are read from tuning and amplifier XML and the short summary texts made
 * from them. Full records take a TinyXML element through parse, which adds to or overwrites what
 * the object already holds, so several tests parse twice into one object to show what survives.
 * Summary records write themselves with createXML and read back through parseStringXML, which
 * answers false where parse would throw. The last tests check the ordering operators on which
 * sorted lists of cabinets and amplifiers depend.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/datafiles/AmplifierData.h"
#include "formats/datafiles/AmplifierInfo.h"
#include "formats/datafiles/RecordXml.h"
#include "formats/datafiles/SpeakerTuning.h"
#include "formats/datafiles/SpeakerTuningInfo.h"

namespace {
// Parses `xml` and hands its root element to the record.
template <typename Record>
void parseInto(Record& record, std::string const& xml) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the record
    // unparsed. Exceptions from parse do pass through, and the EXPECT_THROW checks count on that.
    ASSERT_FALSE(doc.Error()) << xml;
    record.parse(*doc.RootElement());
}
}  // namespace

TEST(TuningRecords, FrequencyAndDelayCarryTheirUnits) {
    struct Case {
        const char* value;
        float hertz;
    };
    // Both a space before the unit and one before the number are accepted, and a bare number is
    // taken as hertz.
    const Case frequencies[] = {{"2.5kHz", 2500}, {"2.5 kHz", 2500}, {"100", 100}, {" 40Hz", 40}};
    for (auto const& c : frequencies) {
        InputFilter filter;
        parseInto(filter, std::string("<Filter Frequency='") + c.value + "'/>");
        EXPECT_FLOAT_EQ(filter.frequency, c.hertz) << c.value;
        EXPECT_TRUE(filter.present);
    }
    InputFilter bad;
    EXPECT_THROW(parseInto(bad, "<Filter Frequency='kHz'/>"), DataFiles::XmlConversionException);

    CabinetInput input;
    // Delays are kept in nanoseconds: 250us becomes 250 * 1000 = 250000, while a number without a
    // unit is stored as it stands.
    parseInto(input, "<Input><Delay Time='250us'/></Input>");
    EXPECT_FLOAT_EQ(input.delay, 250000);
    parseInto(input, "<Input><Delay Time='2'/></Input>");
    EXPECT_FLOAT_EQ(input.delay, 2);
    // Without a Time attribute the 2 from the previous parse stays.
    parseInto(input, "<Input><Delay/></Input>");
    EXPECT_FLOAT_EQ(input.delay, 2);
}

TEST(TuningRecords, NumbersTakeTheirNumericPrefixAndFlagsOnlyExactTrue) {
    CabinetInput input;
    // Trailing text after the digits is dropped, so 8Ohm reads as 8; text with no leading number
    // throws instead.
    parseInto(input, "<Input Impedance='8Ohm' Sensitivity='3x'/>");
    EXPECT_FLOAT_EQ(input.impedance, 8);
    EXPECT_FLOAT_EQ(input.sensitivity, 3);
    EXPECT_THROW(parseInto(input, "<Input Impedance='x'/>"), DataFiles::XmlConversionException);

    Cabinet cabinet;
    // Flags are case-sensitive: 'true' leaves powered off, and only 'True' switches locked on.
    parseInto(cabinet, "<Cabinet Powered='true' Locked='True'/>");
    EXPECT_FALSE(cabinet.powered);
    EXPECT_TRUE(cabinet.locked);
}

TEST(TuningRecords, PolarityFollowsTheLastPolarityChild) {
    struct Case {
        const char* children;
        const char* polarity;
    };
    const Case cases[] = {
        {"", "Normal"},
        {"<Polarity/>", "Normal"},
        {"<Polarity Invert='true'/>", "Normal"},
        {"<Polarity Invert='True'/>", "Inverted"},
        {"<Polarity Invert='True'/><Polarity Invert='False'/>", "Normal"},
    };
    // Each row gets a new input, so an Inverted left by one row cannot pass for the result of the
    // next.
    for (auto const& c : cases) {
        CabinetInput input;
        parseInto(input, std::string("<Input>") + c.children + "</Input>");
        EXPECT_EQ(input.polarity, c.polarity) << c.children;
    }
}

TEST(TuningRecords, ChildrenAppendInDocumentOrderAndReparsingAppendsAgain) {
    const std::string xml =
        "<SpeakerTuning Brand='NRV' SourceProduct='S' TargetProduct='T' CabinetCount='1'>"
        "<Cabinet Type='Top' Model='M1'><Input><Filter Type='a'/><Filter Type='b'/>"
        "<HighPassFilter Frequency='50'/><HighPassFilter Shape='BW'/><Gain Level='-3'/><Other/></Input></Cabinet>"
        "</SpeakerTuning>";
    SpeakerTuning tuning;
    parseInto(tuning, xml);
    ASSERT_EQ(tuning.cabinets.size(), 1u);
    Cabinet const& cabinet = tuning.cabinets[0];
    // The two products are attributes of the enclosing SpeakerTuning, which hands them down to its
    // cabinets; the cabinet parsed on its own below has none.
    EXPECT_EQ(cabinet.sourceProduct, "S");
    EXPECT_EQ(cabinet.targetProduct, "T");
    ASSERT_EQ(cabinet.inputs.size(), 1u);
    CabinetInput const& input = cabinet.inputs[0];
    ASSERT_EQ(input.filters.size(), 2u);
    EXPECT_EQ(input.filters[0].type, "a");
    EXPECT_EQ(input.filters[1].type, "b");
    // The second HighPassFilter has no Frequency, so the 50 from the first stays while Shape is
    // filled in.
    EXPECT_FLOAT_EQ(input.highPass.frequency, 50);  // the second element re-reads the same record
    EXPECT_EQ(input.highPass.shape, "BW");
    EXPECT_FALSE(input.lowPass.present);
    EXPECT_FLOAT_EQ(input.gain, -3);

    parseInto(tuning, xml);
    EXPECT_EQ(tuning.cabinets.size(), 2u);

    Cabinet alone;
    parseInto(alone, "<Cabinet Version='7' Model='M1'/>");
    EXPECT_TRUE(alone.sourceProduct.empty());
    OV4::KivString text;
    // The Version read, 7, is not written back: the text carries a fixed 1.
    alone.createXML(text);
    EXPECT_EQ(text, "<Cabinet Version = '1' Model='M1' Powered='False'/>");
}

TEST(TuningRecords, ClassNameReplacesTheCodeName) {
    SpeakerTuningInfo info;
    // Both attributes feed the one codeName field, and ClassName wins when both are present.
    parseInto(info, "<SpeakerTuning CodeName='a' ClassName='b'/>");
    EXPECT_EQ(info.codeName, "b");
}

TEST(SummaryTexts, AreWrittenExactly) {
    CabinetInfo cabinet;
    // One string serves for all the records below, so each exact match also shows that createXML
    // replaces the old text instead of appending to it.
    OV4::KivString text;
    cabinet.createXML(text);
    // Empty strings and zero counts are left out of a cabinet summary, but flags are written even
    // when false.
    EXPECT_EQ(text, "<Cabinet Version = '1' Powered='False' Locked='False'/>");
    cabinet.brand = "NRV";
    cabinet.series = "X";
    cabinet.model = "M1";
    cabinet.type = "Top";
    cabinet.inputCount = 2;
    cabinet.createXML(text);
    EXPECT_EQ(text,
              "<Cabinet Version = '1' Brand='NRV' Series='X' Model='M1' Type='Top' InputCount='2' "
              "Powered='False' Locked='False'/>");

    AmpData data;
    data.createXML(text);
    EXPECT_EQ(text, "<Data Gain='0' MaxInput='0' Selection='0'/>");
    data.gain = 1.5f;
    // Floats are written with six significant digits, so 1234567 becomes 1.23457e+06 and would not
    // read back exactly.
    data.maxInput = 1234567.f;
    data.createXML(text);
    EXPECT_EQ(text, "<Data Gain='1.5' MaxInput='1.23457e+06' Selection='0'/>");

    // Unlike the cabinet and amplifier summaries, specifications write their empty attributes too.
    AmpSpecs specs;
    specs.createXML(text);
    EXPECT_EQ(text,
              "<Specification Selections='0' SuggestedSelection='' Sensitivity='' MaxAnalogInput='' "
              "Bridge8Ohms='False' Bridge4Ohms='False'/>");

    AmplifierInfo amp;
    amp.createXML(text);
    EXPECT_EQ(text, "<AmplifierInfo PoweredSpeaker='False' DSP='False'/>");
    amp.brand = "Tavel";
    amp.series = "S";
    amp.model = "M10";
    amp.poweredSpeaker = true;
    amp.createXML(text);
    EXPECT_EQ(text, "<AmplifierInfo Brand='Tavel' Series='S' Model='M10' PoweredSpeaker='True' DSP='False'/>");

    SpeakerTuningInfo tuning;
    tuning.brand = "NRV";
    tuning.cabinetCount = 3;
    tuning.createXML(text);
    EXPECT_EQ(text, "<SpeakerTuning Brand='NRV' CabinetCount='3' Locked='False'/>");
}

TEST(SummaryTexts, EscapeValuesSoNoAttributeCanBeInjected) {
    CabinetInfo cabinet;
    // Written unescaped, the quote after X would end the Brand attribute and the rest would read
    // as Locked='True'. The values must come back whole and locked must stay false.
    cabinet.brand = "X' Locked='True";
    cabinet.model = "a<b&\"c\">";
    OV4::KivString text;
    cabinet.createXML(text);
    CabinetInfo back;
    ASSERT_TRUE(back.parseStringXML(text));
    EXPECT_EQ(back.brand, cabinet.brand);
    EXPECT_EQ(back.model, cabinet.model);
    EXPECT_FALSE(back.locked);
}

TEST(SummaryTexts, ReadBackWhatTheyWrite) {
    CabinetInfo cabinet;
    cabinet.brand = "NRV";
    cabinet.series = "X";
    cabinet.model = "M1";
    cabinet.type = "Top";
    cabinet.inputCount = 2;
    cabinet.driverCount = 3;
    cabinet.powered = true;
    cabinet.locked = true;
    OV4::KivString text;
    cabinet.createXML(text);
    CabinetInfo back;
    ASSERT_TRUE(back.parseStringXML(text));
    // Comparing the second text with the first covers every attribute written, including
    // driverCount, without naming each field.
    OV4::KivString again;
    back.createXML(again);
    EXPECT_EQ(again, text);

    AmplifierInfo amp;
    amp.brand = "Tavel";
    amp.dsp = true;
    amp.version = "2";
    amp.createXML(text);
    AmplifierInfo ampBack;
    ASSERT_TRUE(ampBack.parseStringXML(text));
    EXPECT_EQ(ampBack.brand, "Tavel");
    EXPECT_TRUE(ampBack.dsp);
    EXPECT_EQ(ampBack.version, "2");
}

TEST(SummaryTexts, ParseStringXmlRefusesBadTextAndIgnoresOtherElements) {
    struct Case {
        const char* text;
        bool result;
    };
    // An unrelated root element is well-formed and so counts as success, with nothing taken from
    // it. A number that cannot be converted gives false here, where the full records throw. The
    // brand must stay empty in each row, even where the broken text contains Brand='A'.
    const Case cases[] = {{"", false},
                          {"<Cabinet", false},
                          {"<Cabinet Brand='A'><x></Cabinet>", false},
                          {"<Other Brand='A'/>", true},
                          {"<Cabinet InputCount='x'/>", false}};
    for (auto const& c : cases) {
        CabinetInfo cabinet;
        EXPECT_EQ(cabinet.parseStringXML(c.text), c.result) << c.text;
        EXPECT_TRUE(cabinet.brand.empty()) << c.text;
    }
    AmplifierInfo amp;
    EXPECT_TRUE(amp.parseAmplifierDataElement("<AmplifierData Brand='Tavel' Model='M10'/>"));
    EXPECT_EQ(amp.brand, "Tavel");
    EXPECT_EQ(amp.model, "M10");
    // Only an AmplifierData root is read by this call; AmplifierInfo is accepted but ignored.
    AmplifierInfo other;
    EXPECT_TRUE(other.parseAmplifierDataElement("<AmplifierInfo Brand='Tavel'/>"));
    EXPECT_TRUE(other.brand.empty());
    EXPECT_FALSE(other.parseAmplifierDataElement("<AmplifierData"));
}

TEST(SummaryTexts, NestingDeeperThanTheBoundIsUnreadable) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<Cabinet>";
        for (int i = 0; i < depth; ++i) s += "</Cabinet>";
        return s;
    };
    CabinetInfo cabinet;
    // The bound itself is still allowed and one level more is not. TinyXML parses nested elements
    // by recursion, so for 100000 levels a check made on the finished tree would come too late.
    EXPECT_TRUE(cabinet.parseStringXML(nested(DataFiles::kMaxXmlDepth)));
    EXPECT_FALSE(cabinet.parseStringXML(nested(DataFiles::kMaxXmlDepth + 1)));
    EXPECT_FALSE(cabinet.parseStringXML(nested(100000)));
    // Closing tags above the root are no credit for levels opened after them.
    std::string hidden;
    // A plain count of opening minus closing tags would start at -120000 here and climb back no
    // higher than 0, so it would miss the 120000 real levels that follow.
    for (int i = 0; i < 120000; ++i) hidden += "</a>";
    EXPECT_FALSE(cabinet.parseStringXML(hidden + nested(120000)));
    EXPECT_EQ(DataFiles::XmlDocument(hidden + nested(120000)).firstElement(), nullptr);
}

TEST(AmplifierRecords, InputSettingListsReplaceWhileDataListsAppend) {
    const std::string xml =
        "<AmplifierData Brand='Tavel'><Specification Sensitivity='26dB'><Data Selection='1'/></Specification>"
        "<Specification MaxAnalogInput='1.4V' Bridge4Ohms='True'/></AmplifierData>";
    AmplifierData amp;
    // The same text is parsed twice, yet two specifications remain rather than four, because each
    // parse replaces that list.
    parseInto(amp, xml);
    parseInto(amp, xml);
    ASSERT_EQ(amp.specs.size(), 2u);
    EXPECT_TRUE(amp.specs[1].bridge4Ohms);
    EXPECT_FALSE(amp.specs[1].bridge8Ohms);

    AmpSpecs specs;
    parseInto(specs, "<Specification Selections='3x'><Data/><Data Selection='2' Gain='1.5'/></Specification>");
    // Data entries pile up instead, two from each parse, making four. Selections is absent this
    // time, so the 3 read from '3x' is kept.
    parseInto(specs, "<Specification><Data/><Data Selection='2' Gain='1.5'/></Specification>");
    EXPECT_EQ(specs.selections, 3u);
    ASSERT_EQ(specs.data.size(), 4u);
    // An entry without a Selection attribute has the text 0, not an empty string.
    EXPECT_EQ(specs.data[0].selection, "0");
    EXPECT_FLOAT_EQ(specs.data[1].gain, 1.5f);
    EXPECT_THROW(parseInto(specs, "<Specification Selections='x'/>"), DataFiles::XmlConversionException);
}

namespace {
template <typename T>
std::vector<std::string> sortedBrands(std::vector<T> items) {
    // std::sort does not keep the order of equivalent items, so the lists passed in must not
    // contain two that tie.
    std::sort(items.begin(), items.end(), [](T const& a, T const& b) { return a < b; });
    std::vector<std::string> brands;
    for (auto const& i : items) brands.push_back(i.brand);
    return brands;
}

template <typename T>
T make(const char* brand, const char* series = "", const char* model = "") {
    T item;
    item.brand = brand;
    item.series = series;
    item.model = model;
    return item;
}

// Irreflexive, asymmetric, transitive, and equivalence transitive: what std::map and std::sort need.
template <typename T>
void expectStrictWeak(std::vector<T> const& items) {
    // Two items are equivalent when neither comes before the other; std::map would treat them as
    // the same key.
    auto equiv = [](T const& a, T const& b) { return !(a < b) && !(b < a); };
    for (auto const& a : items) {
        EXPECT_FALSE(a < a) << a.brand;
        for (auto const& b : items) {
            if (a < b) {
                EXPECT_FALSE(b < a) << a.brand << " " << b.brand;
            }
            for (auto const& c : items) {
                // Three nested loops try each ordered triple, because a break in transitivity can
                // only show with three items.
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c) << a.brand << a.series << " " << b.brand << b.series << " " << c.brand;
                }
                if (equiv(a, b) && equiv(b, c)) {
                    EXPECT_TRUE(equiv(a, c)) << a.brand << " " << b.brand << " " << c.brand;
                }
            }
        }
    }
}
}  // namespace

TEST(ListOrders, PutTheHouseBrandFirstAndCustomLast) {
    // NRV leads the cabinets and Tavel the amplifiers. Placing alpha before Zeta shows that case
    // is ignored, since by bytes Z would come first.
    EXPECT_EQ(sortedBrands(std::vector<CabinetInfo>{make<CabinetInfo>("Zeta"), make<CabinetInfo>("Custom"),
                                                    make<CabinetInfo>("NRV"), make<CabinetInfo>("alpha")}),
              (std::vector<std::string>{"NRV", "alpha", "Zeta", "Custom"}));
    EXPECT_EQ(sortedBrands(std::vector<AmplifierInfo>{make<AmplifierInfo>("Zeta"), make<AmplifierInfo>("Custom"),
                                                      make<AmplifierInfo>("Tavel"), make<AmplifierInfo>("alpha")}),
              (std::vector<std::string>{"Tavel", "alpha", "Zeta", "Custom"}));

    EXPECT_TRUE(make<CabinetInfo>("NRV", "a", "z") < make<CabinetInfo>("NRV", "B", "a"));
    // The series differ only in case and so tie, which leaves the decision to the model: A comes
    // before b.
    EXPECT_TRUE(make<CabinetInfo>("NRV", "b", "A") < make<CabinetInfo>("NRV", "B", "b"));
    EXPECT_TRUE(make<AmplifierInfo>("Tavel", "a") < make<AmplifierInfo>("Tavel", "B"));
    // Custom amplifiers all tie, whatever their series and model.
    auto c1 = make<AmplifierInfo>("Custom", "a", "1"), c2 = make<AmplifierInfo>("Custom", "b", "2");
    EXPECT_FALSE(c1 < c2);
    EXPECT_FALSE(c2 < c1);
    EXPECT_TRUE(make<CabinetInfo>("Custom").isCustom());
    // Only the exact spelling Custom counts as custom.
    EXPECT_FALSE(make<CabinetInfo>("custom").isCustom());
}

TEST(ListOrders, StayStrictWeakWithBrandsDifferingOnlyInCase) {
    // Mixed rules for case could form a cycle: if NRV led alpha, alpha came before nrv, and nrv
    // still tied with NRV, the order would be broken. Ten brands in two series give 20 items, or
    // 8000 triples, for each type.
    const char* brands[] = {"NRV", "nrv", "Nrv", "Custom", "custom", "CUSTOM", "Tavel", "tavel", "Alpha", "alpha"};
    std::vector<CabinetInfo> cabinets;
    std::vector<AmplifierInfo> amps;
    for (const char* brand : brands)
        for (const char* series : {"S1", "S2"}) {
            cabinets.push_back(make<CabinetInfo>(brand, series));
            amps.push_back(make<AmplifierInfo>(brand, series));
        }
    expectStrictWeak(cabinets);
    expectStrictWeak(amps);
}
