// The binding kit with classes of its own: overloads, properties, statics, constructors,
// enumerations, errors and their effect on the C++ side.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "src/script/LuaManager.hpp"
#include "src/script/bind/Kit.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

using script::LuaValue;
namespace bind = script::bind;

// Has no virtual functions, so a Counter pointer does not reveal a derived object; the tests with
// Child depend on that. The adding methods carry different C++ names and are joined under one
// script name at registration.
struct Counter {
    enum class Mode { Slow = 1, Fast = 10 };
    int value = 0;
    // Scripts reach this through two properties that do not mirror each other: SetSecret writes
    // it, and GetSecretTimes2 reads it doubled.
    int secret = 0;
    std::string label = "counter";
    eng::Vector3 where{1, 2, 3};
    Mode mode = Mode::Slow;
    static inline int created = 0;
    // Writable from scripts and shared by the whole process, so a test that changes it has to put
    // it back.
    static inline int limit = 100;

    Counter() { ++created; }
    explicit Counter(int start) : value(start) { ++created; }
    ~Counter() { --created; }

    void Add(int n) { value += n; }
    void AddTwice(int a, int b) { value += a + b; }
    void AddText(std::string_view s) { value += static_cast<int>(s.size()); }
    int Get() const { return value; }
    void Fail() { throw std::runtime_error("counter jammed"); }
    eng::Vector3 Move(eng::Vector3 by) {
        where += by;
        return where;
    }
    int GetSecretTimes2() const { return secret * 2; }
    void SetSecret(int s) { secret = s; }
    static int Twice(int n) { return 2 * n; }
};

struct Child : Counter {
    int extra = 7;
};

// A free function whose first parameter is the object can be bound as a method. Here it serves the
// call without arguments, c:Add().
void AddDefault(Counter& c) {
    c.value += 1;
}
// Lets a free function stand behind a static property; it reads the same variable that the
// writable property limit sets.
int GetLimit() {
    return Counter::limit;
}

// Outlives each Lua state the tests create. The fixture's constructor assigns a fresh Counter to
// it so that no test sees values left by another.
Counter g_shared;

}  // namespace
}  // namespace test
// The shared counter lives for the whole test program: scripts may hold it by pointer.
VOR_SCRIPT_SERVICE(test::Counter);
namespace test {
namespace {

// Returns the same address on each call, which the identity tests rely on.
Counter* SharedCounter() {
    return &g_shared;
}
Counter* ChildAsCounter() {
    // Built on the first call and kept until the program ends. The fixture does not reset it, so a
    // test that changed it would disturb the one that expects its value to be 0.
    static Child child;
    return &child;
}

// Gives back its argument, so what is tested is the conversion from a Lua number to T. Returning
// double keeps the result readable as a plain Lua number, and the cast accepts a scoped
// enumeration as well.
template <class T>
double Echo(T v) {
    return static_cast<double>(v);
}
// Counts its live copies, so a test can tell which side owns them.
struct Token {
    int value = 0;
    static inline int live = 0;
    explicit Token(int v = 0) : value(v) { ++live; }
    Token(const Token& o) : value(o.value) { ++live; }
    // A move counts like a copy, because the moved-from object still exists and its destructor
    // will lower the count too.
    Token(Token&& o) noexcept : value(o.value) { ++live; }
    Token& operator=(const Token&) = default;
    ~Token() { --live; }
    // The vector is a temporary on the C++ side, so whatever the script keeps after the call has
    // to be separate from it.
    static std::vector<Token> Pair(int v) { return {Token(v), Token(v + 1)}; }
};

// Empty types that give scripts a named table to hang static functions on; no object of them is
// created here.
struct Ints {};
struct Outer {};
struct Inner {
    static int Seven() { return 7; }
};

// Runs as a registrar when a Lua state is created, so each new state gets the same test classes.
// It covers the kinds of member the kit offers: overloads, fields, one-way properties, statics and
// enumerations.
void RegisterTestClasses(lua_State* L) {
    bind::Class<Ints>(L, "Ints")
        .Static<&Echo<std::uint8_t>>("u8")
        .Static<&Echo<std::int16_t>>("i16")
        .Static<&Echo<std::int32_t>>("i32")
        .Static<&Echo<std::uint32_t>>("u32")
        .Static<&Echo<std::int64_t>>("i64")
        .Static<&Echo<std::uint64_t>>("u64")
        .Static<&Echo<Counter::Mode>>("mode");
    // Four functions share the name Add and are told apart by the count and types of the
    // arguments, the object included. c:Add(1, 2) passes three values and reaches AddTwice;
    // c:Add() passes the object alone and reaches AddDefault.
    bind::Class<Counter>(L, "Counter")
        .Constructor<int>()
        .Method<&AddDefault, &Counter::Add, &Counter::AddText, &Counter::AddTwice>("Add")
        .Method<&Counter::Get>("Get")
        .Method<&Counter::Fail>("Fail")
        .Method<&Counter::Move>("Move")
        .Field<&Counter::value>("value")
        .Field<&Counter::label>("label")
        .Field<&Counter::where>("where")
        .Field<&Counter::mode>("mode")
        .ReadOnly<&Counter::GetSecretTimes2>("doubled")
        .WriteOnly<&Counter::SetSecret>("secret")
        .Static<&Counter::Twice>("Twice")
        .StaticReadOnly<&Counter::created>("created")
        .StaticField<&Counter::limit>("limit")
        .StaticReadOnly<&GetLimit>("currentLimit")
        .Enum("Mode", {{"Slow", 1}, {"Fast", 10}});
    // Naming Counter as the base is what lets scripts find its members through Child, as in
    // Child.Twice(3).
    bind::Class<Child, Counter>(L, "Child").Field<&Child::extra>("extra");
    // No constructor is bound, so scripts obtain a Token from C++ calls alone and the live count
    // stays easy to follow.
    bind::Class<Token>(L, "Token").Field<&Token::value>("value").Static<&Token::Pair>("Pair");
    // A nested class registered before its owner stays reachable through it.
    bind::Class<Inner>(L, "Outer.Inner").Static<&Inner::Seven>("Seven");
    bind::Class<Outer>(L, "Outer");
    bind::Enum(L, "eTest", {{"eTest_None", 0}, {"eTest_Stand", 10}});
    bind::Function<&SharedCounter>(L, "SharedCounter");
    bind::Function<&ChildAsCounter>(L, "ChildAsCounter");
}

class BindKitTest : public ScriptTest {
  protected:
    BindKitTest() {
        // The registrar must be in place before Create, since the state is filled while it is
        // being created.
        LuaManager::AddRegistrar(&RegisterTestClasses);
        Lua().Create();
        g_shared = Counter();
    }
};

// The variable c is a Lua global on purpose: it has to survive from one Run or Eval to the next,
// where a local would end with its chunk.
TEST_F(BindKitTest, MethodsOverloadsAndProperties) {
    Run(R"(
        c = Counter.New(5)
        c:Add()          -- by count: none
        c:Add(10)        -- number
        c:Add("abc")     -- string
        c:Add(1, 2)      -- two numbers
        Counter.Add(c, 100)
    )");
    // The terms follow the script: the start value 5, 1 for the empty call, 10, the length 3 of
    // "abc", 1 + 2, and 100 through the dot call, 122 together.
    EXPECT_EQ(Eval("c:Get()").ToInt(), 5 + 1 + 10 + 3 + 3 + 100);
    EXPECT_EQ(Eval("c.value").ToInt(), 122);
    Run("c.value = 7; c.label = 'renamed'; c.secret = 21");
    EXPECT_EQ(Eval("c.value").ToInt(), 7);
    EXPECT_EQ(Eval("c.label").ToString(), "renamed");
    EXPECT_EQ(Eval("c.doubled").ToInt(), 42);
    EXPECT_EQ(Eval("Counter.Twice(4)").ToInt(), 8);
    // Called with a dot, so the instance is not passed along and 5 is the only argument.
    EXPECT_EQ(Eval("c.Twice(5)").ToInt(), 10);
}

TEST_F(BindKitTest, WrongArgumentCountNamesTheMethodAndChangesNothing) {
    Run("c = SharedCounter()");
    // A known value, so the last lines can tell whether a refused call touched the object.
    g_shared.value = 3;
    std::string e = ErrorOf("c:Get(1)");
    // The object counts as an argument: c:Get(1) passes c and 1, hence one expected and two given.
    EXPECT_NE(e.find("wrong number of arguments to 'Counter.Get' (1 expected, got 2)"), std::string::npos)
        << e;
    e = ErrorOf("c:Add(1, 2, 3)");
    EXPECT_NE(e.find("'Counter.Add'"), std::string::npos) << e;
    EXPECT_NE(e.find("no overload takes (Counter, number, number, number)"), std::string::npos) << e;
    e = ErrorOf("c:Move(nil)");
    // With the object as argument 1, the nil is argument 2.
    EXPECT_NE(e.find("bad argument #2 to 'Counter.Move' (Vector3 expected, got nil)"), std::string::npos)
        << e;
    EXPECT_EQ(e.find("test:1:"), 0u) << "located at the caller: " << e;
    e = ErrorOf("c:Add({})");
    EXPECT_NE(e.find("'Counter.Add' (no overload takes (Counter, table))"), std::string::npos) << e;
    // Three values match AddTwice by count, but a Counter and a string do not fit its two
    // integers, so the type check has to refuse the call.
    e = ErrorOf("c:Add(c, 'x')");
    EXPECT_NE(e.find("no overload takes (Counter, Counter, string)"), std::string::npos) << e;
    // The dot call puts 42 where the object belongs, so the complaint is about argument 1.
    e = ErrorOf("Counter.Get(42)");
    EXPECT_NE(e.find("bad argument #1 to 'Counter.Get' (Counter expected, got number)"), std::string::npos)
        << e;
    // Still 3 and the old position: arguments are checked before the bound function runs, so a
    // refused call has no partial effect.
    EXPECT_EQ(g_shared.value, 3);
    EXPECT_EQ(g_shared.where, eng::Vector3(1, 2, 3));
}

TEST_F(BindKitTest, ReadOnlyWriteOnlyAndUnknownMembers) {
    Run("c = SharedCounter()");
    EXPECT_NE(ErrorOf("c.doubled = 1").find("property 'Counter.doubled' is read-only"), std::string::npos);
    EXPECT_NE(ErrorOf("local x = c.secret").find("property 'Counter.secret' is write-only"),
              std::string::npos);
    EXPECT_NE(ErrorOf("c.nothing = 1").find("cannot set 'nothing' on Counter"), std::string::npos);
    EXPECT_NE(ErrorOf("Counter.created = 3").find("read-only"), std::string::npos);
    EXPECT_EQ(g_shared.secret, 0);
    // A member the class lacks is an error that names both, on instances and class tables, for
    // reads and writes, at the script line that asked.
    const std::pair<const char*, const char*> unknown[] = {
        {"local x = c.nothing", "test:1: Counter has no member 'nothing'"},
        {"local x = c.valeu", "test:1: Counter has no member 'valeu'"},
        {"local x = Counter.limti", "test:1: Counter has no member 'limti'"},
        {"local x = ChildAsCounter().extra", "test:1: Counter has no member 'extra'"},
        {"Counter.nothing = 1", "test:1: cannot set 'nothing' on Counter"},
        {"Child.limit = 1", "test:1: cannot set 'limit' on Child"},
    };
    // A find result of 0 asks that the message begin with the script position. Two rows mark
    // limits of inheritance: extra is out of reach because the object crosses as a Counter, and a
    // static of the base cannot be assigned through Child.
    for (auto [code, message] : unknown)
        EXPECT_EQ(ErrorOf(code).find(message), 0u) << code << ": " << ErrorOf(code);
    // Members that exist still read, also statics through an instance and inherited ones.
    EXPECT_EQ(Eval("c.limit").ToInt(), Counter::limit);
    // Reading a static of the base through the derived table works, in contrast to the assignment
    // to Child.limit above.
    EXPECT_EQ(Eval("Child.Twice(3)").ToInt(), 6);
    EXPECT_EQ(Eval("Counter.Mode.Slow").ToInt(), 1);
    EXPECT_EQ(Eval("Outer.Inner.Seven()").ToInt(), 7);
}

TEST_F(BindKitTest, CppExceptionsBecomeLuaErrors) {
    Run("c = SharedCounter()");
    // The text of the C++ exception arrives behind the bound name of the method, so a script error
    // tells which call threw.
    std::string e = ErrorOf("c:Fail()");
    EXPECT_NE(e.find("Counter.Fail: counter jammed"), std::string::npos) << e;
    // pcall sees it as an ordinary Lua error.
    EXPECT_EQ(Eval("select(2, pcall(c.Fail, c)):match('counter jammed')").ToString(), "counter jammed");
}

TEST_F(BindKitTest, StaticsConstructorsAndCollection) {
    // Compared as a difference, because g_shared is counted as well and lives on.
    const int before = Counter::created;
    Run("local a = Counter.New(1); local b = Counter.New(2); a = nil; b = nil");
    // An object with a finalizer is freed in a later cycle than the one that finalizes it, so one
    // more collection is asked for before the count is compared.
    Run("collectgarbage(); collectgarbage()");
    EXPECT_EQ(Counter::created, before);
    Run("Counter.limit = 7");
    EXPECT_EQ(Counter::limit, 7);
    // Both properties lead to one variable: limit writes it directly and currentLimit reads it
    // through GetLimit.
    EXPECT_EQ(Eval("Counter.currentLimit").ToInt(), 7);
    EXPECT_EQ(Eval("Counter.created").ToInt(), Counter::created);
    // The static outlives this Lua state, so the initial value is restored for the tests that
    // follow.
    Counter::limit = 100;
}

TEST_F(BindKitTest, ListsReturnedByValueAreOwnedByLua) {
    // The list is gone when the call returns: what Lua keeps must be its own copies.
    const int before = Token::live;
    Run("kept = Token.Pair(5)");
    // Exactly two more than before: one live copy for each element, with the returned vector and
    // its temporaries already destroyed.
    EXPECT_EQ(Token::live, before + 2);
    // Fifty more lists stir up the heap. If kept pointed into the vector that is gone, its memory
    // would probably be reused by now and the values 5 and 6 lost.
    Run("for i = 1, 50 do Token.Pair(100 + i) end collectgarbage()");
    EXPECT_TRUE(Eval("kept[1].value == 5 and kept[2].value == 6").ToBool());
    Run("kept = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Token::live, before);
}

TEST_F(BindKitTest, EnumerationsArePlainIntegers) {
    EXPECT_TRUE(Eval("eTest.eTest_Stand == 10").ToBool());
    // IntToEnum gives back a value equal to the enumerator, since an enumerator is itself just a
    // number on the Lua side.
    EXPECT_TRUE(Eval("eTest.IntToEnum(10) == eTest.eTest_Stand").ToBool());
    EXPECT_TRUE(Eval("Counter.Mode.Fast == 10").ToBool());
    // The script assigns the number 10, and the field setter turns it into the C++ enumerator.
    Run("c = SharedCounter(); c.mode = Counter.Mode.Fast");
    EXPECT_EQ(g_shared.mode, Counter::Mode::Fast);
}

// An integer argument outside its type is an argument error, never a wrapped value; fractions
// inside the range are cut toward zero.
TEST_F(BindKitTest, IntegerArgumentsOutsideTheirTypeAreErrors) {
    struct Case {
        const char* call;
        double result;  // when accepted
        bool accepted;
    };
    // The rows sit on both sides of each limit. A value is cut before it is compared, so -0.5
    // becomes 0 and fits u8 while -1 does not. 0/0 and 1/0 stand for NaN and infinity. 2^64 - 2^12
    // is below the limit of u64 and exact as a double, so it can be compared without rounding. A
    // numeric string such as '-5' is accepted like the number.
    const Case cases[] = {
        {"Ints.u8(255)", 255, true},
        {"Ints.u8(256)", 0, false},
        {"Ints.u8(0)", 0, true},
        {"Ints.u8(-1)", 0, false},
        {"Ints.u8(-0.5)", 0, true},
        {"Ints.u8(255.9)", 255, true},
        {"Ints.i16(32767)", 32767, true},
        {"Ints.i16(32768)", 0, false},
        {"Ints.i16(-32768)", -32768, true},
        {"Ints.i16(-32769)", 0, false},
        {"Ints.i32(2147483647)", 2147483647, true},
        {"Ints.i32(2147483648)", 0, false},
        {"Ints.i32(-2147483648)", -2147483648.0, true},
        {"Ints.i32(-2147483649)", 0, false},
        {"Ints.i32(-7.9)", -7, true},
        {"Ints.i32(0/0)", 0, false},
        {"Ints.u32(4294967295)", 4294967295.0, true},
        {"Ints.u32(4294967296)", 0, false},
        {"Ints.u32(-1)", 0, false},
        {"Ints.u32(1/0)", 0, false},
        {"Ints.i64(-2^63)", -9223372036854775808.0, true},
        {"Ints.i64(2^63)", 0, false},
        {"Ints.i64('-5')", -5, true},
        {"Ints.u64(2^64 - 2^12)", 18446744073709547520.0, true},
        {"Ints.u64(2^64)", 0, false},
        {"Ints.u64(-1)", 0, false},
        {"Ints.mode(10)", 10, true},
        {"Ints.mode(2^40)", 0, false},
    };
    for (const Case& c : cases) {
        // The assignment turns the call into a statement and keeps its value in a global, which is
        // read back only for accepted rows; after an error it would still hold the value of an
        // earlier row.
        const std::string e = ErrorOf(std::string("result = ") + c.call);
        if (c.accepted) {
            EXPECT_EQ(e, "") << c.call;
            EXPECT_DOUBLE_EQ(Eval("result").ToNumber(), c.result) << c.call;
        } else {
            // The prefix stops before the function name, so one check serves all the integer
            // types.
            EXPECT_NE(e.find("bad argument #1 to 'Ints."), std::string::npos) << c.call << ": " << e;
            EXPECT_NE(e.find("out of range"), std::string::npos) << c.call << ": " << e;
        }
    }
}

TEST_F(BindKitTest, ObjectsKeepIdentityAndDerivedClassesInherit) {
    EXPECT_TRUE(Eval("SharedCounter() == SharedCounter()").ToBool());
    // The == above could be satisfied by an __eq metamethod. rawequal bypasses it, so both calls
    // must return the very same Lua object; the table lookup below needs that too, since keys are
    // matched by raw identity.
    EXPECT_TRUE(Eval("rawequal(SharedCounter(), SharedCounter())").ToBool());
    Run("local t = {}; t[SharedCounter()] = 1; assert(t[SharedCounter()] == 1)");
    EXPECT_EQ(Eval("tostring(SharedCounter()):match('^Counter: ')").ToString(), "Counter: ");
    // A Child crosses as a Child even through a Counter pointer when Child is polymorphic;
    // Counter is not, so it stays a Counter here but its members work.
    EXPECT_EQ(Eval("ChildAsCounter():Get()").ToInt(), 0);
    EXPECT_FALSE(Eval("IsNull(SharedCounter())").ToBool());
    EXPECT_TRUE(Eval("IsNull(nil)").ToBool());
}

TEST_F(BindKitTest, ValueTypesCrossAsTablesWithSharedMetatables) {
    Run("c = SharedCounter()");
    EXPECT_TRUE(Eval("getmetatable(c.where) == Vector3").ToBool());
    EXPECT_TRUE(Eval("c.where == Vector3.New(1, 2, 3)").ToBool());
    // Runs Vector3 arithmetic on the script side and assigns the result back: (1, 2, 3) plus twice
    // the up vector (0, 1, 0) gives (1, 4, 3).
    Run("c.where = c.where + Vector3.up * 2");
    EXPECT_EQ(g_shared.where, eng::Vector3(1, 4, 3));
    auto moved = Eval("c:Move(Vector3(1, 0, -3))");
    // Fatal, because the next line dereferences the result, which must hold a vector.
    ASSERT_TRUE(moved.AsVector3());
    // The position left above is (1, 4, 3), and adding (1, 0, -3) gives (2, 4, 0).
    EXPECT_EQ(*moved.AsVector3(), eng::Vector3(2, 4, 0));
    // Plain tables with the fields convert too.
    Run("c.where = {x = 9, y = 8, z = 7}");
    EXPECT_EQ(g_shared.where, eng::Vector3(9, 8, 7));
}

TEST_F(BindKitTest, LuaFunctionsAreHeldAndDieWithTheState) {
    Run("function Sum(a, b) return a + b end");
    script::LuaFunction sum = Lua().GetFunction("Sum");
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum(2, 40).ToInt(), 42);
    script::LuaFunction copy = sum;
    // Removes the script's own reference, so after the collection the function survives only
    // because the C++ handles hold it.
    Run("Sum = nil; collectgarbage()");
    EXPECT_EQ(copy.Call({1, 1}).ToInt(), 2);
    Lua().Destroy();
    // Handles may outlive the state. They notice that it is gone, and calling one then gives nil
    // instead of entering a closed state.
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(copy(1, 2).IsNil());
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// What a script keeps of an object that is not a scene object: the object itself (an owner
// reference), or a part of a script's own object, which keeps that object. Each lives exactly as
// long as Lua holds something of it.
struct Holder {
    // Lives inside the Holder and not in an allocation of its own, so a script value that refers
    // to it needs the whole Holder to stay alive.
    Token token{7};
};
// A weak pointer, so the test can watch the object's end without delaying it.
std::weak_ptr<Token> g_lastShared;
std::shared_ptr<Token> MakeShared(int v) {
    auto t = std::make_shared<Token>(v);
    g_lastShared = t;
    return t;  // C++ keeps nothing: only the script's value holds it
}
// Index 1 is the stack slot of the Holder the method was called on; the part holds that object for
// as long as the script holds the part. The lua_State parameter is supplied by the kit, as the
// script calls h:Token() without arguments.
script::bind::Part<Token> TokenOf(lua_State* L, Holder& h) {
    return script::bind::PartOf(L, 1, &h.token);
}

TEST_F(BindKitTest, KeptObjectsLiveAsLongAsLuaHoldsThemAndNoLonger) {
    lua_State* L = Lua().LuaState_;
    // Registered into a state that already exists, unlike the classes above, which a registrar
    // adds during creation.
    script::bind::Class<Holder>(L, "Holder").Constructor<>().Method<&TokenOf>("Token");
    script::bind::Function<&MakeShared>(L, "MakeShared");
    const int before = Token::live;
    Run("shared = MakeShared(5); collectgarbage(); collectgarbage()");
    // Collection has run twice and the object is still there: the script's global owns it, as
    // MakeShared left no strong reference in C++.
    EXPECT_FALSE(g_lastShared.expired());
    EXPECT_EQ(Eval("shared.value").ToInt(), 5);
    Run("shared = nil; collectgarbage(); collectgarbage()");
    EXPECT_TRUE(g_lastShared.expired());
    // A part outlives the script's last reference to its owner, and goes with the part.
    Run("local h = Holder.New(); part = h:Token(); h = nil; collectgarbage(); collectgarbage()");
    // The local h is gone, so the part alone keeps the Holder; its token is the one live object
    // beyond the starting count.
    EXPECT_EQ(Token::live, before + 1);
    EXPECT_EQ(Eval("part.value").ToInt(), 7);
    Run("part = nil; collectgarbage(); collectgarbage()");
    // Releasing the part frees the Holder with it, which brings the count back to where it began.
    EXPECT_EQ(Token::live, before);
}

}  // namespace
}  // namespace test
