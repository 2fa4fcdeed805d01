/*
 * Checks that a callback holder registers its function with a mirror once per aspect and takes
 * back what is left when it is destroyed or attached elsewhere. Most tests attach holders to a
 * recording mirror, let the holder go out of scope or attach again, then compare the recorded add
 * and remove lines. The last test uses a mirror from the link fixture instead, and checks both the
 * calls delivered and the lines queued for the unit.
 */
#include <type_traits>

#include "link/MultiGuiSVCallback.h"
#include "tests/link/LinkTestSupport.h"

using namespace linktest;

namespace {
/// A mirror that only records registrations, in order.
class RecordingSV : public GuiSV {
public:
    RecordingSV() : GuiSV(NetPath(), 0) {}
    std::vector<std::string> log;

    void addCallback(Callback* c, SV_ASPECT_TYPE a) override { log.push_back(tag("add", c, a)); }
    void removeCallback(Callback* c, SV_ASPECT_TYPE a) override { log.push_back(tag("remove", c, a)); }
    void getEnums(std::vector<KivString>&) const override {}
    KivValue getCurrentValue(SV_ASPECT_TYPE) const override { return KivValue(); }
    bool isCurrentValueValid(SV_ASPECT_TYPE) const override { return false; }
    OV4::KivDataType getRawDataType() const override { return OV4::KIV_ULONG64; }
    void setRawDataType(OV4::KivDataType) override {}
    void requestValue(SV_ASPECT_TYPE) override {}
    void requestMeterValue(SV_ASPECT_TYPE) override {}
    bool setValue(SV_ASPECT_TYPE, KivValue const&) override { return true; }
    void bumpValue(SV_ASPECT_TYPE, KivValue const&) override {}
    void getAttribute() override {}
    void lock() override {}
    void unlock() override {}
    void subscribe(SV_ASPECT_TYPE, bool) override {}
    void unsubscribe(SV_ASPECT_TYPE, bool) override {}
    void unsubscribe() override {}
    void resubscribe() override {}

    // Compared at the moment of each call, so a test must set it before the first subscribe. While
    // it is null, a real function address is logged with the "(other address)" suffix and the
    // comparison of logs fails.
    Callback* expected = nullptr;

private:
    // Aspects appear as their numeric value: adding SV_ASPECT_ENABLED through the expected address
    // gives "add 6".
    std::string tag(const char* what, Callback* c, SV_ASPECT_TYPE a) {
        return std::string(what) + " " + std::to_string(a) + (c == expected ? "" : " (other address)");
    }
};
}  // namespace

static_assert(!std::is_copy_constructible<GuiSVCallback>::value &&
                  !std::is_move_constructible<GuiSVCallback>::value &&
                  !std::is_copy_assignable<GuiSVCallback>::value &&
                  !std::is_move_assignable<GuiSVCallback>::value,
              "the mirror identifies a holder by the address of its function");
static_assert(!std::is_copy_constructible<MultiGuiSVCallback>::value &&
                  !std::is_move_constructible<MultiGuiSVCallback>::value,
              "the mirror identifies a holder by the address of its function");

TEST(GuiSVCallback, ADroppedHolderUnregistersItsAspectsInAscendingOrder) {
    auto sv = std::make_shared<RecordingSV>();
    {
        GuiSVCallback holder;
        holder.create(sv, [](GuiSV&, SV_ASPECT_TYPE) {});
        sv->expected = holder;
        holder.subscribe(SV_ASPECT_ENABLED);
        holder.subscribe(SV_ASPECT_UNITS);
        holder.subscribe(SV_ASPECT_ATTRIBUTE);
        // Logs "remove 9" here, so the destructor has only 6 and 1 left. They were added as 6, 1
        // and come off as 1, 6, which shows that the order follows the aspect number and not the
        // time of subscription.
        holder.unsubscribe(SV_ASPECT_ATTRIBUTE);
        EXPECT_EQ(holder.getSV(), sv);
    }
    EXPECT_EQ(sv->log,
              (std::vector<std::string>{"add 6", "add 1", "add 9", "remove 9", "remove 1", "remove 6"}));
    // Only the local pointer remains: the destroyed holder has released its share of the mirror.
    EXPECT_EQ(sv.use_count(), 1);
}

TEST(GuiSVCallback, AHolderWithoutRegistrationsUnregistersNothing) {
    // Destroys a holder that was never attached, so its destructor has to cope with having no
    // mirror.
    auto sv = std::make_shared<RecordingSV>();
    { GuiSVCallback empty; }
    {
        GuiSVCallback attached;
        attached.create(sv, GuiSV::Callback());
    }
    EXPECT_TRUE(sv->log.empty());
}

TEST(GuiSVCallback, AttachingAgainFirstUnregistersFromTheOldMirror) {
    auto first = std::make_shared<RecordingSV>();
    auto second = std::make_shared<RecordingSV>();
    GuiSVCallback holder;
    holder.create(first, [](GuiSV&, SV_ASPECT_TYPE) {});
    // One address serves both mirrors, because the holder's function stays in place when create
    // runs again.
    first->expected = second->expected = holder;
    holder.subscribe(SV_ASPECT_PERCENT);
    // Aspect 2 is removed from the first mirror and not carried over: the second logs only the
    // later "add 1".
    holder.create(second, [](GuiSV&, SV_ASPECT_TYPE) {});
    holder.subscribe(SV_ASPECT_UNITS);
    EXPECT_EQ(first->log, (std::vector<std::string>{"add 2", "remove 2"}));
    EXPECT_EQ(second->log, (std::vector<std::string>{"add 1"}));
}

TEST(MultiGuiSVCallback, RegistersOnEveryMirrorInOrderAndUnregistersWhenDropped) {
    auto a = std::make_shared<RecordingSV>();
    auto b = std::make_shared<RecordingSV>();
    {
        MultiGuiSVCallback holder;
        holder.create(a, [](GuiSV&, SV_ASPECT_TYPE) {});
        holder.create(b, [](GuiSV&, SV_ASPECT_TYPE) {});
        a->expected = b->expected = holder;
        holder.subscribe(SV_ASPECT_STRING);
        holder.subscribe(SV_ASPECT_ENABLED);
        EXPECT_EQ(holder.getSVs().size(), 2u);
    }
    for (const auto& sv : {a, b}) {
        // Each mirror has its own log, so this checks the order of aspects within a mirror, not
        // the order between a and b.
        EXPECT_EQ(sv->log, (std::vector<std::string>{"add 0", "add 6", "remove 0", "remove 6"}));
        EXPECT_EQ(sv.use_count(), 2);  // the loop's copy and ours
    }
}

using GuiSVCallbackOnMirror = Link;

TEST_F(GuiSVCallbackOnMirror, SubscribingTwiceRegistersOnceAndOneUnsubscribeRemovesIt) {
    auto m = sv(R"(\\Preset\Zrn\SV\Gain)");
    int calls = 0;
    // Declared after calls, so it is destroyed first and its lambda cannot outlive the counter it
    // refers to.
    GuiSVCallback holder;
    holder.create(m, [&calls](GuiSV&, SV_ASPECT_TYPE) { ++calls; });
    holder.subscribe(SV_ASPECT_UNITS);
    holder.subscribe(SV_ASPECT_UNITS);
    m->fireCallbacks(SV_ASPECT_UNITS, SV_ASPECT_UNITS);
    // Two registrations would have made this 2.
    EXPECT_EQ(calls, 1);
    holder.unsubscribe(SV_ASPECT_UNITS);
    m->fireCallbacks(SV_ASPECT_UNITS, SV_ASPECT_UNITS);
    EXPECT_EQ(calls, 1);
    // The holder is still alive here, so the single "unsub" comes from the explicit unsubscribe
    // and not from the destructor. The repeated subscribe queued no second "sub".
    EXPECT_EQ(sent(),
              (Lines{"sub \"\\\\Preset\\Zrn\\SV\\Gain\\*\"\n", "unsub \"\\\\Preset\\Zrn\\SV\\Gain\\*\"\n"}));
}
