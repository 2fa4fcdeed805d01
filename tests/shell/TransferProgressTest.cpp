// The throttle between a blocked transfer's progress reports and the window's presenter, on a
// stepped clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/TransferProgress.h"

namespace {

class RecordingPresenter : public TransferProgress::Presenter {
public:
    void present(std::string const& what, double fraction) override {
        log.push_back(what + " " + std::to_string(static_cast<int>(fraction * 100.0)));
        // A report from inside the presenter (its own drawing) must not present again.
        TransferProgress::report(1, 1);
    }
    void finish() override { log.push_back("finish"); }
    std::vector<std::string> log;
};

class TransferProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        TransferProgress::setClock([this] { return now; });
        TransferProgress::setPresenter(&presenter);
    }
    void TearDown() override {
        TransferProgress::setPresenter(nullptr);
        TransferProgress::setClock(nullptr);
    }
    double now = 100.0;
    RecordingPresenter presenter;
};

TEST_F(TransferProgressTest, ReportsInsideATransferPresentAtMostEveryTenthOfASecond) {
    struct Step {
        double advance;  // seconds before the report
        long long done;
        long long total;
    };
    const Step steps[] = {
        {0.05, 10, 100},  // too soon after the start
        {0.06, 20, 100},  // 0.11 s: presented
        {0.02, 30, 100},  // too soon after that frame
        {0.10, 40, 0},    // unknown size
        {0.20, 50, 100},
    };
    {
        TransferProgress::Scope transfer("Preset 4");
        for (Step const& s : steps) {
            now += s.advance;
            TransferProgress::report(s.done, s.total);
        }
    }
    EXPECT_EQ(presenter.log,
              (std::vector<std::string>{"Preset 4 20", "Preset 4 -100", "Preset 4 50", "finish"}));
}

TEST_F(TransferProgressTest, NothingIsPresentedOutsideATransferNorFinishedWhenNothingShowed) {
    now += 1.0;
    TransferProgress::report(1, 2);
    {
        TransferProgress::Scope quick("A");
        TransferProgress::report(1, 2);
    }
    EXPECT_TRUE(presenter.log.empty());

    // An inner scope neither renames the transfer nor ends its indication.
    {
        TransferProgress::Scope outer("Outer");
        {
            TransferProgress::Scope inner("Inner");
            now += 0.2;
            TransferProgress::report(1, 4);
        }
        EXPECT_EQ(presenter.log, std::vector<std::string>{"Outer 25"});
    }
    EXPECT_EQ(presenter.log, (std::vector<std::string>{"Outer 25", "finish"}));

    // Without a presenter reports go nowhere.
    TransferProgress::setPresenter(nullptr);
    TransferProgress::Scope alone("B");
    now += 1.0;
    TransferProgress::report(1, 2);
    EXPECT_EQ(presenter.log.size(), 2u);
}

TEST_F(TransferProgressTest, AStopAskedByThePresenterHoldsForItsScopeOnly) {
    EXPECT_TRUE(TransferProgress::report(1, 2)) << "outside a scope";
    TransferProgress::cancel();
    EXPECT_FALSE(TransferProgress::cancelled()) << "a stop outside a scope is nothing";
    {
        TransferProgress::Scope first("first");
        EXPECT_TRUE(TransferProgress::report(1, 2));
        TransferProgress::cancel();
        // Throttled or presented, every later report of the scope says stop.
        EXPECT_FALSE(TransferProgress::report(1, 2));
        now += 1.0;
        EXPECT_FALSE(TransferProgress::report(1, 2));
    }
    TransferProgress::Scope second("second");
    EXPECT_TRUE(TransferProgress::report(1, 2)) << "the next transfer runs";
}

}  // namespace
