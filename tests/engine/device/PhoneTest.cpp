#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/GameObject.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/Phone.hpp"
#include "engine/device/PhoneStandIn.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::Phone;
using eng::PhoneValue;

// Stands where the SDK component would: hears phone messages and remembers them.
class PhoneProbe : public eng::Behaviour {
  public:
    // Shared by all probes, so it can still be read after the object carrying one has been
    // destroyed.
    static inline std::vector<std::pair<std::string, std::string>> heard;
    void OnLogin(std::string text) {
        // Lets a test make the handler fail before anything is recorded.
        if (text == "throw") throw std::runtime_error("bad message");
        heard.emplace_back("OnLogin", std::move(text));
    }
    void OnPay(std::string text) { heard.emplace_back("OnPay", std::move(text)); }
};

class PhoneTest : public ::testing::Test {
  protected:
    // Runs once for the suite. Messages are matched by name, so a handler missing from this table
    // cannot be reached even though the method exists; one test relies on that with a name not
    // listed here.
    static void SetUpTestSuite() {
        auto& info = eng::TypeRegistry::Instance().Register<PhoneProbe>("PhoneProbe");
        info.messages["OnLogin"] = eng::MessageOf(&PhoneProbe::OnLogin);
        info.messages["OnPay"] = eng::MessageOf(&PhoneProbe::OnPay);
    }
    void SetUp() override {
        PhoneProbe::heard.clear();
        Phone::Reset();
        // The receiver is chosen by component type, not by object name, so a probe on any active
        // object will do.
        Phone::SetReceiver("PhoneProbe");
        host = eng::GameObject::Create("GameManager");
        host->AddComponent("PhoneProbe");
    }
    void TearDown() override { Phone::Reset(); }

    eng::PhoneStandIn& Load(const std::string& json) {
        return Phone::UseStandIn(dir.Write("phone.json", json));
    }

    test::TestWorld world{0.1};
    test::TempDir dir;
    eng::GameObject* host = nullptr;
};

TEST_F(PhoneTest, AnswersAndRecordsEveryCallWithTypedArguments) {
    auto& standIn = Load(R"({"answers": {
        "getUUID": {"result": "dev-1"},
        "recharge": {"result": true},
        "getTotalInternalMemorySize": {"result": 68719476736},
        "getNetwork": {"result": "4G"}
    }})");
    EXPECT_EQ(Phone::CallString("getUUID"), "dev-1");
    EXPECT_TRUE(
        Phone::CallBool("recharge", {std::int32_t(6), std::int64_t(9000000001), std::string("gems")}));
    EXPECT_EQ(Phone::CallLong("getTotalInternalMemorySize"), 68719476736LL);
    // Methods with no entry answer as a healthy phone would.
    EXPECT_EQ(Phone::CallString("getPhoneInfo"), "");
    EXPECT_FALSE(Phone::CallBool("isEmulator"));
    Phone::Call("purchaseCompleteLog", {std::string("o1"), 9.99});

    auto calls = standIn.Calls();
    // Calls without an entry in the file are recorded as well, in the order they were made.
    ASSERT_EQ(calls.size(), 6u);
    const char* methods[] = {"getUUID",      "recharge",   "getTotalInternalMemorySize",
                             "getPhoneInfo", "isEmulator", "purchaseCompleteLog"};
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].method, methods[i]);
    ASSERT_EQ(calls[1].args.size(), 3u);
    // Compares the held type as well as the value, so a 6 stored as a 64-bit number would not
    // match.
    EXPECT_EQ(calls[1].args[0], PhoneValue(std::int32_t(6)));
    EXPECT_EQ(calls[1].args[1], PhoneValue(std::int64_t(9000000001)));
    EXPECT_EQ(calls[1].args[2], PhoneValue(std::string("gems")));
    EXPECT_STREQ(eng::PhoneTypeName(calls[5].args[1]), "double");
    EXPECT_EQ(standIn.CallCount("recharge"), 1u);
}

// Without an entry a method answers as a healthy phone: Wi-Fi, the data folder's real free and
// total space (read here with statvfs), the device id kept in the data folder, no emulator. A
// file can still make methods silent or failing.
TEST_F(PhoneTest, MethodsWithoutAnEntryAnswerAsAHealthyPhone) {
    // Puts the data folder back when the test leaves this scope, also when an ASSERT returns
    // early.
    struct DataDir {
        std::filesystem::path before = eng::Application::dataDir;
        ~DataDir() { eng::Application::dataDir = before; }
    } restore;
    eng::Application::dataDir = dir.path();
    // The device id is kept in this store, so it has to be open before getUUID is asked.
    ASSERT_TRUE(eng::Prefs::Open(dir / "prefs.sqlite"));
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
    // Both factors are widened before multiplying, so the product is worked out in 64 bits.
    const auto total = static_cast<std::int64_t>(fs.f_blocks) * static_cast<std::int64_t>(fs.f_frsize);
    const auto free = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
    // 64 << 20 is 67,108,864 bytes, or 64 MiB either way. The total does not move with other
    // writers and is compared exactly.
    const std::int64_t slack = 64LL << 20;  // other writers on the same disk meanwhile

    struct Case {
        const char* file;  // nullptr: no phone file
        const char* network;
        bool space;  // the memory queries give the real space
        bool fails;
    } cases[] = {
        {nullptr, "WIFI", true, false},
        {R"({"answers": {"getNetwork": {"result": "4G"}}})", "4G", true, false},
        {R"({"answers": {"getNetwork": {"result": "wifi"}}, "unknown": "answer"})", "wifi", true, false},
        {R"({"answers": {"getNetwork": {"result": "wifi"}}, "unknown": "silent"})", "wifi", false, false},
        {R"({"unknown": "fail"})", "", false, true},
    };
    std::string firstId;
    for (const Case& c : cases) {
        const std::string label = c.file ? c.file : "no file";
        // A new capture for each case makes the counts below start from zero.
        test::LogCapture logs;
        if (c.file)
            Load(c.file);
        else
            Phone::UseHealthyStandIn();
        // With "fail" and no answers in the file, even the methods that have healthy defaults must
        // raise.
        if (c.fails) {
            for (const char* method : {"getNetwork", "getUUID", "getAvailableInternalMemorySize"})
                EXPECT_THROW(Phone::Call(method), eng::PhoneError) << method;
            continue;
        }
        EXPECT_EQ(Phone::CallString("getNetwork"), c.network) << label;
        for (const char* method : {"getAvailableInternalMemorySize", "getAvailableExternalMemorySize"}) {
            const std::int64_t got = Phone::CallLong(method);
            if (c.space) {
                EXPECT_GT(got, free - slack) << label << method;
                EXPECT_LT(got, free + slack) << label << method;
            } else {
                EXPECT_EQ(got, 0) << label << method;
            }
        }
        for (const char* method : {"getTotalInternalMemorySize", "getTotalExternalMemorySize"})
            EXPECT_EQ(Phone::CallLong(method), c.space ? total : 0) << label << method;
        EXPECT_FALSE(Phone::CallBool("isEmulator")) << label;
        EXPECT_EQ(Phone::CallString("getPhoneInfo"), "") << label;
        const std::string id = Phone::CallString("getUUID");
        if (!c.space) {
            EXPECT_EQ(id, "") << label;
            EXPECT_EQ(logs.Count("default answers of a healthy phone"), 0) << label;
            continue;
        }
        EXPECT_EQ(id.size(), 32u) << label;
        if (firstId.empty()) firstId = id;
        EXPECT_EQ(id, firstId) << label;  // one id for the data folder, whichever stand-in asks
        // Said once, at the start, naming the defaults and not the methods the file answers.
        EXPECT_EQ(logs.Count("default answers of a healthy phone"), 1) << label;
        EXPECT_TRUE(logs.Contains("getUUID the device id")) << label;
        // The announcement lists the network default only when no file answers getNetwork; the two
        // files that get this far both do.
        EXPECT_EQ(logs.Contains("getNetwork \"WIFI\""), c.file == nullptr) << label;
    }
    // The id is kept in the data folder's store: the same after the store is opened again.
    eng::Prefs::Close();
    // Closing and opening again rules out an id that was merely held in memory.
    ASSERT_TRUE(eng::Prefs::Open(dir / "prefs.sqlite"));
    Phone::UseHealthyStandIn();
    EXPECT_EQ(Phone::CallString("getUUID"), firstId);
    eng::Prefs::Close();
}

TEST_F(PhoneTest, FailuresAndWrongResultTypesRaise) {
    // Three ways to fail with one exception type: an entry that holds an error, a result of the
    // wrong type, and a method the file does not know.
    Load(R"({"answers": {"isEmulator": {"error": "no such method"}, "getUUID": {"result": 5}},
             "unknown": "fail"})");
    EXPECT_THROW(Phone::Call("isEmulator"), eng::PhoneError);
    EXPECT_THROW(Phone::CallString("getUUID"), eng::PhoneError);  // an int where text is due
    EXPECT_THROW(Phone::Call("sdkDoLogin"), eng::PhoneError);     // unknown methods fail here
    Phone::Reset();
    EXPECT_THROW(Phone::Call("sdkDoLogin"), eng::PhoneError);  // no phone side at all
}

// Each text breaks one rule of the file format, and the error must name both the offending part
// and the file. The cases run from text that does not parse to single fields with a wrong value.
TEST_F(PhoneTest, BadFilesNameTheFault) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"not json", "not valid JSON"},
        {"[]", "must be an object"},
        {R"({"answers": []})", "\"answers\""},
        {R"({"answers": {"a": {"messages": [{"content": "x"}]}}})", "\"method\""},
        {R"({"answers": {"a": {"messages": [{"method": "M", "delay": -1}]}}})", "\"delay\""},
        {R"({"answers": {"a": {"result": [1]}}})", "result"},
        {R"({"unknown": "maybe"})", "\"unknown\" must be \"healthy\", \"silent\" or \"fail\""},
    };
    for (const auto& c : cases) {
        try {
            Load(c.text);
            // Reached only if the faulty file was accepted.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.text << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("phone.json"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Phone::UseStandIn(dir / "missing.json"), std::runtime_error);
    EXPECT_FALSE(Phone::HasBackend());  // a bad file leaves no half-made stand-in behind
}

// The file's own messages wait for an object that hears them and keep their delays from then;
// a message answering a call while no such object exists is dropped with a warning.
TEST_F(PhoneTest, StartMessagesAreTimedFromTheFirstFrameWithAReceiver) {
    // Removes the only receiver before the file is loaded, so the start messages have nobody to go
    // to at first.
    eng::GameObject::DestroyImmediate(host);
    Load(R"({
        "answers": {"sdkDoLogin": {"messages": [{"method": "OnLogin", "content": "early"}]}},
        "messages": [{"method": "OnPay", "content": "init"}, {"method": "OnPay", "content": "later", "delay": 0.5}]
    })");
    Phone::Call("sdkDoLogin");
    // These five frames already cover the 0.5 s delay of "later". It must not arrive as soon as a
    // receiver appears, which shows that its delay had not begun to run.
    world.Step(5);
    EXPECT_TRUE(PhoneProbe::heard.empty());
    EXPECT_EQ(world.Logs().Count("phone message OnLogin dropped: no active object carries PhoneProbe"), 1);
    // The single drop is the answer to the call; the two start messages were kept waiting without
    // a warning.
    EXPECT_EQ(world.Logs().Count("dropped"), 1);

    eng::GameObject::Create("SDK")->AddComponent("PhoneProbe");
    world.Step(2);
    ASSERT_EQ(PhoneProbe::heard.size(), 1u);
    EXPECT_EQ(PhoneProbe::heard[0], std::make_pair(std::string("OnPay"), std::string("init")));
    world.Step(4);  // 0.4 s after the receiver came
    EXPECT_EQ(PhoneProbe::heard.size(), 1u);
    // Three more frames carry it past the delay, now counted from when the receiver was there.
    world.Step(3);
    ASSERT_EQ(PhoneProbe::heard.size(), 2u);
    EXPECT_EQ(PhoneProbe::heard[1].second, "later");
    EXPECT_EQ(world.Logs().Count("dropped"), 1);
}

TEST_F(PhoneTest, MessagesArriveOnALaterFrameAndDelayedOnesAfterTheirGameTime) {
    Load(R"({
        "answers": {"sdkDoLogin": {"messages": [
            {"method": "OnLogin", "content": {"result": "1", "who": "{0}"}},
            {"method": "OnPay", "content": "paid", "delay": 0.5}
        ]}},
        "messages": [{"method": "OnPay", "content": "hello"}]
    })");
    Phone::Call("sdkDoLogin", {std::string("u7")});
    EXPECT_TRUE(PhoneProbe::heard.empty());  // never inside the call

    world.Step();
    // The file's own message comes before the one that answers the call, although the call was
    // made before the first frame.
    ASSERT_EQ(PhoneProbe::heard.size(), 2u);
    EXPECT_EQ(PhoneProbe::heard[0], std::make_pair(std::string("OnPay"), std::string("hello")));
    EXPECT_EQ(PhoneProbe::heard[1].first, "OnLogin");
    // Parsed before comparing, so the test does not depend on spacing or the order of keys.
    EXPECT_EQ(nlohmann::json::parse(PhoneProbe::heard[1].second)["who"], "u7");

    world.Step(3);  // 0.4 s of game time
    EXPECT_EQ(PhoneProbe::heard.size(), 2u);
    // Seven frames in all are 0.7 s, past the 0.5 s delay.
    world.Step(3);
    ASSERT_EQ(PhoneProbe::heard.size(), 3u);
    EXPECT_EQ(PhoneProbe::heard[2], std::make_pair(std::string("OnPay"), std::string("paid")));
}

TEST_F(PhoneTest, AFailingHandlerLosesOnlyItsMessageAndUnreceivedMessagesAreReported) {
    Phone::UseEmptyStandIn();
    // All three are queued before the frame, so the second one's arrival proves that a throwing
    // handler does not stop the rest of the queue.
    Phone::Send("OnLogin", "throw");
    Phone::Send("OnPay", "after");
    Phone::Send("NoSuchHandler", "secret-token-text");
    world.Step();
    ASSERT_EQ(PhoneProbe::heard.size(), 1u);
    EXPECT_EQ(PhoneProbe::heard[0].second, "after");
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "phone message OnLogin failed: bad message"));
    EXPECT_TRUE(world.Logs().Contains("NoSuchHandler"));
    // The log names the message but leaves out its content, which may be private to the player.
    EXPECT_FALSE(world.Logs().Contains("secret-token-text"));

    // No object carries the receiver: dropped with a warning, content not shown.
    eng::GameObject::DestroyImmediate(host);
    Phone::Send("OnPay", "lost-content");
    world.Step();
    EXPECT_EQ(PhoneProbe::heard.size(), 1u);
    // A missing receiver is only a warning, while a handler that throws is logged as an error.
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "phone message OnPay dropped"));
    EXPECT_FALSE(world.Logs().Contains("lost-content"));
}

TEST_F(PhoneTest, MessagesSentFromAnotherThreadAreDeliveredOnTheMainThread) {
    // The handler writes to a list that has no lock, so it must run on the main thread during the
    // step and not on the thread that sends.
    std::thread sender([] { Phone::Send("OnPay", "from java"); });
    sender.join();
    world.Step();
    ASSERT_EQ(PhoneProbe::heard.size(), 1u);
    EXPECT_TRUE(eng::MainThread::IsMainThread());
}

}  // namespace
