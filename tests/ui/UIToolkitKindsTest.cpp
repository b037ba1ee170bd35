// The toolkit's kinds as scripts drive them: each test builds its objects from Lua through the
// real script state and reads the results back from Lua.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Asset.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "ui/UIScriptFixture.hpp"

namespace {

// A root of the screen's virtual height: one virtual pixel per screen pixel, the screen centre at
// the world origin.
class UIKinds : public test::UIScriptFixture {
  protected:
    // The base fixture has already created the script state, so Lua can run here. The names root,
    // child and xy are globals on purpose: a local dies with its Run call, while a global can be
    // read by later Run and Eval calls. Calling child without a parent hangs the object under
    // root. xy rounds to hundredths before printing, so 9.999 gives "10" and a tiny negative such
    // as -0.001 gives "0", which keeps the position strings exact enough to compare as text.
    UIKinds() {
        Run(R"(
            root = GameObject.New("UI Root")
            root:AddComponent("UIRoot").manualHeight = 720
            function child(name, parent, x, y)
              local go = GameObject.New(name)
              go.transform:SetParent((parent or root).transform)
              go.transform.localPosition = Vector3.New(x or 0, y or 0, 0)
              return go
            end
            function xy(go)
              local p = go.transform.localPosition
              return string.format("%g,%g", math.floor(p.x * 100 + 0.5) / 100, math.floor(p.y * 100 + 0.5) / 100)
            end
        )");
    }
    // The time scale is a static that outlives the test, and the tween test halves it from Lua.
    // Putting it back here keeps that setting from slowing the next test's frames.
    ~UIKinds() override { eng::Time::timeScale = 1; }

    // Eval puts "return " in front of the text, so the argument has to be one Lua expression, and
    // just its first result is kept. Statements belong in Run.
    std::string Text(std::string_view expression) { return Eval(expression).ToString(); }
    // -12345 is a number no test here expects, so it cannot be mistaken for a real result the way
    // 0 could.
    double Num(std::string_view expression) { return Eval(expression).ToNumber(-12345); }
};

// One bar serves the whole table, so every row starts from the value the row before left, and the
// notification count adds up. Reordering the rows would change which assignments count as changes.
TEST_F(UIKinds, ProgressBarClampsStepsAndNotifiesChanges) {
    Run(R"(
        bar = child("bar"):AddComponent("UIProgressBar")
        seen = {}
        EventDelegate.Add(bar.onChange, function() seen[#seen + 1] = UIProgressBar.current.value end)
        function set(v, steps) bar.numberOfSteps = steps; bar.value = v; return bar.value end
    )");
    struct Case {
        double set;
        int steps;
        double value;
        int notified;  // changes seen so far
    };
    // With 5 steps the bar can rest at 0, 0.25, 0.5, 0.75 and 1. So 0.3 * 4 = 1.2 rounds to step
    // 1, giving 0.25, and 0.4 * 4 = 1.6 rounds to step 2, giving 0.5. 0.6 * 4 = 2.4 also lands on
    // step 2; the stored value stays 0.5, so the count stays at 5.
    const Case cases[] = {
        {0.5, 0, 0.5, 1}, {1.5, 0, 1, 2},    {1, 0, 1, 2},  // no change, no notification
        {-0.25, 0, 0, 3}, {0.3, 5, 0.25, 4}, {0.4, 5, 0.5, 5}, {0.6, 5, 0.5, 5},
    };
    for (const Case& c : cases) {
        Run("result = set(" + std::to_string(c.set) + ", " + std::to_string(c.steps) + ")");
        EXPECT_DOUBLE_EQ(Num("result"), c.value) << c.set;
        EXPECT_EQ(Num("#seen"), c.notified) << c.set;
    }
    // The callback reads the value through UIProgressBar.current, so this shows that listeners get
    // the snapped 0.5 and not the 0.4 that was assigned.
    EXPECT_DOUBLE_EQ(Num("seen[#seen]"), 0.5);
    // A filled sprite shows the value as its fill; a plain foreground is sized to it.
    Run(R"(
        local fill = child("fill"):AddComponent("UISprite")
        fill.type = UIBasicSprite.Type.Filled
        local plain = child("plain"):AddComponent("UISprite")
        plain:SetDimensions(200, 20)
        bar.numberOfSteps = 0
        bar.foregroundWidget = fill
        bar.value = 0.75
        fillAmount = fill.fillAmount
        bar.foregroundWidget = plain
        bar:Set(0.25, false)
        plainWidth = plain.width
    )");
    EXPECT_DOUBLE_EQ(Num("fillAmount"), 0.75);
    // The full length is the 200 the sprite had when it was assigned, so 200 * 0.25 = 50. Were the
    // width measured from an already shortened sprite, the result would be smaller.
    EXPECT_DOUBLE_EQ(Num("plainWidth"), 50);
    // Five changes came from the table and the sixth from the assignment of 0.75.
    EXPECT_EQ(Num("#seen"), 6);  // Set(v, false) does not notify
    EXPECT_TRUE(Eval("UISlider ~= nil and UIScrollBar ~= nil").ToBool());
}

TEST_F(UIKinds, GridPlacesChildrenOnCellsInTheirSortedOrder) {
    struct Case {
        const char* setup;
        const char* expected;  // positions of a, b, c
    };
    // Cells are 100 wide and 50 high, filled to the right and then downwards, two to a line, so
    // the third child sits at 0,-50. The vertical arrangement fills downwards first and puts it at
    // 100,0. With the centre pivot the three cells span 100 by 50 between their positions, so each
    // is shifted by -50,+25. The custom comparison returns a negative number for the item that
    // comes first.
    const Case cases[] = {
        {"", "100,0 0,-50 0,0"},  // as they are: c, a, b
        {"grid.sorting = UIGrid.Sorting.Alphabetic", "0,0 100,0 0,-50"},
        {"grid.sorting = UIGrid.Sorting.Alphabetic; grid.arrangement = UIGrid.Arrangement.Vertical",
         "0,0 0,-50 100,0"},
        {"grid.sorting = UIGrid.Sorting.Alphabetic; grid.maxPerLine = 0", "0,0 100,0 200,0"},
        {"grid.sorting = UIGrid.Sorting.Alphabetic; grid.pivot = UIWidget.Pivot.Center",
         "-50,25 50,25 -50,-25"},
        {"grid.sorting = UIGrid.Sorting.Custom; grid.onCustomSort = function(x, y) return x.name > y.name "
         "and -1 or 1 end",
         "0,-50 100,0 0,0"},  // c, b, a
    };
    // Each row gets a new grid, because sorting, arrangement and pivot would otherwise carry over.
    // The children start at 7,7, a place no layout gives, so a child that was not laid out cannot
    // pass for one in the first cell.
    for (const Case& c : cases) {
        Run(R"(
            local go = child("grid")
            grid = go:AddComponent("UIGrid")
            grid.cellWidth = 100
            grid.cellHeight = 50
            grid.maxPerLine = 2
            reposition = 0
            grid.onReposition = function() reposition = reposition + 1 end
            kids = {}
            for _, n in ipairs({"c", "a", "b"}) do kids[n] = child(n, go, 7, 7) end
        )");
        Run(c.setup);
        Run("grid:Reposition()");
        EXPECT_EQ(Text("xy(kids.a) .. ' ' .. xy(kids.b) .. ' ' .. xy(kids.c)"), c.expected) << c.setup;
        // This is read before any frame has run, so the count covers the explicit Reposition call
        // and not a layout made by the grid's own start.
        EXPECT_EQ(Num("reposition"), 1);
        Run("GameObject.Destroy(grid.gameObject)");
        // The frame lets the destruction take effect before the next row creates another object
        // named "grid".
        world.Step(1);
    }
    // Hidden children take no cell; repositionNow lays out at the next frame.
    Run(R"(
        local go = child("grid2")
        grid = go:AddComponent("UIGrid")
        grid.cellWidth = 10
        a = child("a", go, 5, 5); b = child("b", go, 5, 5); c = child("c", go, 5, 5)
        b:SetActive(false)
    )");
    world.Step(1);  // Start lays out
    EXPECT_EQ(Text("xy(a) .. ' ' .. xy(c) .. ' ' .. #grid:GetChildList()"), "0,0 10,0 2");
    // Setting the flag moves nothing by itself; the layout follows in the next Step. With b active
    // again it takes the second cell and pushes c from 10 to 20.
    Run("b:SetActive(true); grid.repositionNow = true");
    world.Step(1);
    EXPECT_EQ(Text("xy(a) .. ' ' .. xy(b) .. ' ' .. xy(c)"), "0,0 10,0 20,0");
}

TEST_F(UIKinds, TableSizesColumnsAndRowsToTheirLargestChild) {
    // Children of 40x20, 60x30 and 50x10 (pivot in the middle), two columns, 5 pixels of padding:
    // columns 50 and 60 wide, rows 30 and 10 high, each cell with its padding on every side.
    struct Case {
        const char* direction;
        const char* expected;
    };
    // A child smaller than its cell sits at the left edge and at the edge where the row begins.
    // Going down, a covers x 5..45 and y -5..-25, so its middle is 25,-15. The second column's
    // content starts at 5 + 50 + 5 + 5 = 65, which puts b at 95. The second row's content starts
    // at -(5 + 30 + 5 + 5) = -45, which puts c at -50. Going up mirrors the y values.
    const Case cases[] = {
        {"UITable.Direction.Down", "25,-15 95,-20 30,-50"},
        {"UITable.Direction.Up", "25,15 95,20 30,50"},
    };
    for (const Case& c : cases) {
        Run(R"(
            local go = child("table")
            tbl = go:AddComponent("UITable")
            tbl.columns = 2
            tbl.padding = Vector2.New(5, 5)
            cells = {}
            for _, s in ipairs({{"a", 40, 20}, {"b", 60, 30}, {"c", 50, 10}}) do
              local cell = child(s[1], go)
              cell:AddComponent("UISprite"):SetDimensions(s[2], s[3])
              cells[#cells + 1] = cell
            end
        )");
        // Reposition is called directly, so the positions can be checked without running a frame
        // first.
        Run(std::string("tbl.direction = ") + c.direction + "; tbl:Reposition()");
        EXPECT_EQ(Text("xy(cells[1]) .. ' ' .. xy(cells[2]) .. ' ' .. xy(cells[3])"), c.expected)
            << c.direction;
        Run("GameObject.Destroy(tbl.gameObject)");
        world.Step(1);
    }
}

TEST_F(UIKinds, TweensMoveTheirPropertyByMethodStyleAndDelay) {
    // Position from 0 to 100 over a second; frames of 0.02 s.
    struct Case {
        const char* setup;
        int frames;
        double x;
        bool playing;
        int finished;
    };
    // Expected x follows from frames * 0.02 s. 63 frames are 1.26 s: Loop starts over and shows
    // 26, PingPong is on its way back at 100 - 26 = 74. With a delay of 0.49, 50 frames leave 1.00
    // - 0.49 = 0.51 s of movement, while 24 frames (0.48 s) have not used up the delay. At half
    // time scale 50 frames count as 0.5 s. The 51 and 75 frame rows run past the end, and both
    // report one finish.
    const Case cases[] = {
        {"", 25, 50, true, 0},
        {"t.method = UITweener.Method.EaseIn", 25, 29.29, true, 0},     // 1 - cos(pi/4)
        {"t.method = UITweener.Method.EaseOut", 25, 70.71, true, 0},    // sin(pi/4)
        {"t.method = UITweener.Method.EaseInOut", 13, 10.12, true, 0},  // t - sin(2 pi t) / 2 pi at 0.26
        {"t.method = UITweener.Method.BounceOut", 25, 76.56, true, 0},
        {"", 51, 100, false, 1},
        {"", 75, 100, false, 1},  // once: stays at the end
        {"t.style = UITweener.Style.Loop", 63, 26, true, 0},
        {"t.style = UITweener.Style.PingPong", 63, 74, true, 0},
        {"t.delay = 0.49", 50, 51, true, 0},  // the last 0.01 s of the delay's frame counts
        {"t.delay = 0.49", 24, 0, true, 0},
        {"t.ignoreTimeScale = false; Time.timeScale = 0.5", 50, 50, true, 0},
    };
    for (const Case& c : cases) {
        // The callback counts a finish if UITweener.current is this very tween, so the test also
        // covers what current holds while onFinished runs.
        Run(R"(
            go = child("mover")
            t = go:AddComponent("TweenPosition")
            t.from = Vector3.New(0, 0, 0)
            t.to = Vector3.New(100, 0, 0)
            t.duration = 1
            finished = 0
            EventDelegate.Add(t.onFinished, function() if UITweener.current == t then finished = finished + 1 end end)
        )");
        Run(c.setup);
        // Setup comes first, so that method, style and delay are in place when the tween is
        // rewound and started; the frame count begins here.
        Run("t:ResetToBeginning(); t:PlayForward()");
        world.Step(c.frames);
        // A linear tween moves 2 units a frame, so a tolerance of 0.3 still catches a result that
        // is one frame early or late.
        EXPECT_NEAR(Num("go.transform.localPosition.x"), c.x, 0.3) << c.setup << " frames " << c.frames;
        EXPECT_EQ(Eval("t.isPlaying").ToBool(), c.playing) << c.setup;
        EXPECT_EQ(Num("finished"), c.finished) << c.setup;
        // The time scale has to go back to 1 before the next row, since the rows' frame counts
        // assume full speed unless their setup says otherwise.
        Run("Time.timeScale = 1; GameObject.Destroy(go)");
        world.Step(1);
    }
}

// Begin takes the current value as the starting point and the argument as the end. After 25
// frames, half of the one-second duration, alpha has gone from 1 to 0.5, height from 100 to 150,
// the angle from 0 to 45 and the scale from 1 to 2. All the tweens sit on one object, so they also
// must not disturb each other.
TEST_F(UIKinds, EachTweenKindMovesItsOwnProperty) {
    Run(R"(
        local go = child("w")
        w = go:AddComponent("UISprite")
        a = TweenAlpha.Begin(go, 1, 0)
        h = TweenHeight.Begin(go, 1, 200)
        r = TweenRotation.Begin(go, 1, Quaternion.Euler(0, 90, 0))
        s = TweenScale.Begin(go, 1, Vector3.New(3, 3, 3))
        p = TweenPosition.Begin(go, 0, Vector3.New(9, 8, 0))
    )");
    // This has to be checked before the first Step to show that a duration of 0 applies the target
    // inside Begin itself.
    EXPECT_EQ(Text("xy(w.gameObject) .. ' ' .. tostring(p.isPlaying)"), "9,8 false");  // no duration: at once
    world.Step(25);
    EXPECT_NEAR(Num("w.alpha"), 0.5, 0.01);
    EXPECT_NEAR(Num("w.height"), 150, 1);
    EXPECT_NEAR(Num("w.transform.localEulerAngles.y"), 45, 0.5);
    EXPECT_NEAR(Num("w.transform.localScale.x"), 2, 0.02);
    EXPECT_NEAR(Num("a.value"), 0.5, 0.01);
    // Easing in is easing out reversed: 1 - BounceOut(0.5) = 1 - 0.765625 = 0.234375. BounceOut at
    // 0.5 is the 76.56 in the table of the previous test.
    EXPECT_NEAR(Num("UITweener.Ease(UITweener.Method.BounceIn, 0.5)"), 0.234375, 1e-5);
}

TEST_F(UIKinds, PopupListSelectsAndNotifies) {
    Run(R"(
        list = child("popup"):AddComponent("UIPopupList")
        list:AddItem("red"); list:AddItem("green"); list:AddItem("blue")
        picked = {}
        EventDelegate.Add(list.onChange, function() picked[#picked + 1] = UIPopupList.current.value end)
        list:Show()
    )");
    EXPECT_TRUE(Eval("list.isOpen").ToBool());
    struct Case {
        const char* action;
        const char* value;
        int notified;
    };
    // Select counts from 0, so 1 is green and 3 is past the end, which leaves value and count
    // alone. Assigning the value already held does not notify, and Set with false changes it
    // silently. Once red is removed, green moves up to index 0, so the last row picks green and
    // notifies because the value was red.
    const Case cases[] = {
        {"ok = list:Select(1)", "green", 1},  {"ok = list:Select(3)", "green", 1},  // no such item
        {"list.value = 'green'", "green", 1}, {"list.value = 'blue'", "blue", 2},
        {"list:Set('red', false)", "red", 2}, {"list:RemoveItem('red'); ok = list:Select(0)", "green", 3},
    };
    for (const Case& c : cases) {
        Run(c.action);
        EXPECT_EQ(Text("list.value"), c.value) << c.action;
        EXPECT_EQ(Num("#picked"), c.notified) << c.action;
    }
    // The list was opened before the table ran, and nothing in the rows closes it by name: picking
    // an item does.
    EXPECT_FALSE(Eval("list.isOpen").ToBool());
    // The silent change to red is absent from the record.
    EXPECT_EQ(Text("table.concat(picked, ',')"), "green,blue,green");
}

// The helper typed empties the field, applies the row's setup and then assigns the text. The one
// input is used for all rows, so a setting stays on until a later row resets it; that is why
// several setups first undo the limit, validation or type of an earlier row.
TEST_F(UIKinds, InputKeepsToItsLimitValidationAndType) {
    Run(R"(
        local go = child("input")
        input = go:AddComponent("UIInput")
        input.label = child("label", go):AddComponent("UILabel")
        changes = 0
        EventDelegate.Add(input.onChange, function() changes = changes + 1 end)
        function typed(setup, text) input.value = ""; setup(); input.value = text; return input.value end
    )");
    struct Case {
        const char* setup;
        const char* text;
        const char* value;
        const char* label;
    };
    // The limit counts characters, not bytes: two of the three-byte characters are kept, six bytes
    // in all. Integer accepts a minus at the front and drops the later one; Float keeps the first
    // point and drops the second. The password is six characters in seven bytes and shows six
    // stars. Its literal is split because a hex escape would swallow the following "c" as another
    // digit. onValidate gets a character code: 97 - 32 = 65 turns a into A, and returning 0 drops
    // the character.
    const Case cases[] = {
        {"", "hello", "hello", "hello"},
        {"input.characterLimit = 3", "abcdef", "abc", "abc"},
        {"input.characterLimit = 2", "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", "\xe4\xb8\xad\xe6\x96\x87",
         "\xe4\xb8\xad\xe6\x96\x87"},
        {"input.characterLimit = 0; input.validation = UIInput.Validation.Integer", "-12a3-", "-123", "-123"},
        {"input.validation = UIInput.Validation.Float", "1.5.2x", "1.52", "1.52"},
        {"input.validation = UIInput.Validation.Alphanumeric", "a b_c9", "abc9", "abc9"},
        {"input.validation = UIInput.Validation.None; input.inputType = UIInput.InputType.Password",
         "s\xc3\xa9"
         "cret",
         "s\xc3\xa9"
         "cret",
         "******"},
        {"input.inputType = UIInput.InputType.Standard; input.onValidate = function(t, i, c) return c == 120 "
         "and 0 or c - 32 end",
         "axbx", "AB", "AB"},
        {"input.onValidate = nil; input.defaultText = 'Name?'; input.value = 'z'", "", "", "Name?"},
    };
    for (const Case& c : cases) {
        // The setup is pasted in as a function body and the text between single quotes, so a new
        // row's text must not contain a single quote or a backslash.
        Run(std::string("result = typed(function() ") + c.setup + " end, '" + c.text + "')");
        // The value is compared apart from the label, because they differ for a password, which is
        // masked on the label alone, and for an empty field, whose label shows the default text.
        EXPECT_EQ(Text("result"), c.value) << c.setup;
        EXPECT_EQ(Text("input.label.text"), c.label) << c.setup;
    }
    Run("submitted = 0; EventDelegate.Add(input.onSubmit, function() submitted = submitted + 1 end); "
        "input:Submit()");
    EXPECT_EQ(Num("submitted"), 1);
    EXPECT_GT(Num("changes"), 0);
}

// The sprite is coloured blue after the button has been added, and the release has to bring that
// blue back. So the resting colour cannot be one fixed at the moment AddComponent ran.
TEST_F(UIKinds, ButtonColoursFollowPressAndDisabledButtonsIgnoreClicks) {
    Run(R"(
        go = child("button", root, 0, 0)
        go:AddComponent("UISprite"):SetDimensions(100, 100)
        button = go:AddComponent("UIButton")
        button.pressed = Color.New(1, 0, 0, 1)
        button.disabledColor = Color.New(0.5, 0.5, 0.5, 1)
        clicks = 0
        EventDelegate.Add(button.onClick, function() if UIButton.current == button then clicks = clicks + 1 end end)
        sprite = go:GetComponent("UISprite")
        sprite.color = Color.New(0, 0, 1, 1)
    )");
    // Screen position 640,360 is the centre of the 1280x720 screen, where the button lies. The
    // touch is left without an end, so the button is still held when its colour and state are
    // read; the next Play call releases it.
    Play(R"([{"time": 0, "type": "touch", "phase": "began", "position": [640, 360]}])", 2);
    EXPECT_EQ(
        Text("string.format('%g %g %g %d', sprite.color.r, sprite.color.g, sprite.color.b, button.state)"),
        "1 0 0 2");
    Play(R"([{"time": 0, "type": "touch", "phase": "ended", "position": [640, 360]}])", 2);
    EXPECT_EQ(Text("string.format('%g %g %g %d', sprite.color.r, sprite.color.g, sprite.color.b, clicks)"),
              "0 0 1 1");
    // Disabling changes the colour and the state at once, with no frame in between.
    Run("button.isEnabled = false");
    EXPECT_EQ(Text("string.format('%g %d', sprite.color.r, button.state)"), "0.5 3");
    Play(R"([{"time": 0, "type": "touch", "phase": "tap", "position": [640, 360]}])", 4);
    // The count is still the one from the first press, so the tap on the disabled button added
    // nothing.
    EXPECT_EQ(Num("clicks"), 1);
    EXPECT_EQ(Num("button.state"), 3);
}

// The callbacks append to the global log, which note looks up at each call. That is why the test
// can start a new record by assigning an empty table halfway through, without attaching the
// listeners again.
TEST_F(UIKinds, ListenerReceivesDragSelectDropAndDoubleClick) {
    Run(R"(
        log = {}
        local function note(s) log[#log + 1] = s end
        function watch(go)
          local l = UIEventListener.Get(go)
          local n = go.name
          l.onPress = function(g, on) note(n .. (on and " down" or " up")) end
          l.onSelect = function(g, on) note(n .. (on and " selected" or " deselected")) end
          l.onDragStart = function(g) note(n .. " drag start") end
          l.onDragOver = function(g) note(n .. " drag over") end
          l.onDragOut = function(g) note(n .. " drag out") end
          l.onDragEnd = function(g) note(n .. " drag end") end
          l.onDrop = function(g, dragged) note(n .. " got " .. dragged.name) end
          l.onClick = function(g) note(n .. " click") end
          l.onDoubleClick = function(g) note(n .. " double") end
        end
        for _, s in ipairs({{"src", -200}, {"dst", 200}}) do
          local go = child(s[1], root, s[2], 0)
          go:AddComponent("UISprite"):SetDimensions(100, 100)
          watch(go)
        end
    )");
    // Screen x 440 is the source, 840 the target.
    Play(R"([{"time": 0, "type": "touch", "phase": "began", "position": [440, 360]},
             {"time": 0.02, "type": "touch", "phase": "moved", "position": [640, 360]},
             {"time": 0.04, "type": "touch", "phase": "moved", "position": [840, 360]},
             {"time": 0.06, "type": "touch", "phase": "ended", "position": [840, 360]}])",
         6);
    // Selection comes before the press. The stop at 640 lies between the two objects, so the drag
    // starts there with nothing under it. On release the source first goes up, then the target
    // gets the drop, then the drag ends. Neither object gets a click, because the touch ended as a
    // drag.
    EXPECT_EQ(Text("table.concat(log, ', ')"),
              "src selected, src down, src drag start, dst drag over, src up, dst got src, src drag end");
    EXPECT_EQ(Text("UICamera.selectedObject.name"), "src");
    Run("log = {}");
    // The second tap follows 0.1 s after the first and makes a double click on top of its own
    // click; the third comes 0.5 s later and counts as a single one. The 40 frames cover 0.8 s,
    // enough to reach the tap at 0.6 s.
    Play(R"([{"time": 0, "type": "touch", "phase": "tap", "position": [840, 360]},
             {"time": 0.1, "type": "touch", "phase": "tap", "position": [840, 360]},
             {"time": 0.6, "type": "touch", "phase": "tap", "position": [840, 360]}])",
         40);
    // The drag left the source selected, so it is deselected first. The target is selected once,
    // since later taps find it selected already.
    EXPECT_EQ(
        Text("table.concat(log, ', ')"),
        "src deselected, dst selected, dst down, dst up, dst click, dst down, dst up, dst click, dst double, "
        "dst down, dst up, dst click");
    EXPECT_EQ(Num("UICamera.touchCount"), 0);
    EXPECT_TRUE(Eval("UICamera.EventType.UI_2D == 3").ToBool());
}

TEST_F(UIKinds, MouseHoversWithTooltipsAndKeysReachTheSelectedObject) {
    Run(R"(
        log = {}
        local go = child("field", root, 0, 0)
        go:AddComponent("UISprite"):SetDimensions(100, 100)
        input = go:AddComponent("UIInput")
        EventDelegate.Add(input.onSubmit, function() log[#log + 1] = "submit " .. UIInput.current.value end)
        local l = UIEventListener.Get(go)
        l.onHover = function(g, on) log[#log + 1] = on and "hover" or "unhover" end
        l.onTooltip = function(g, on) log[#log + 1] = on and "tooltip" or "no tooltip" end
        l.onKey = function(g, key) log[#log + 1] = "key " .. key end
        UICamera.tooltipDelay = 0.5
    )");
    // Over the field for 0.4 s (no tooltip yet), then 0.7 s (tooltip), then away.
    Play(R"([{"time": 0, "type": "mouse", "action": "move", "position": [640, 360]}])", 20);
    EXPECT_EQ(Text("table.concat(log, ', ')"), "hover");
    // 15 more frames bring the rest time to 0.7 s, past the tooltip delay of 0.5 s.
    world.Step(15);
    EXPECT_EQ(Text("table.concat(log, ', ')"), "hover, tooltip");
    Play(R"([{"time": 0, "type": "mouse", "action": "move", "position": [100, 100]}])", 2);
    // On leaving, the tooltip is withdrawn before the hover ends, so a listener can rely on that
    // order.
    EXPECT_EQ(Text("table.concat(log, ', ')"), "hover, tooltip, no tooltip, unhover");
    // A key before anything is selected goes nowhere; after a tap on the field it reaches it.
    Run("log = {}; input.value = 'ok'");
    Play(R"([{"time": 0, "type": "key", "key": "Tab", "action": "press"},
             {"time": 0.1, "type": "touch", "phase": "tap", "position": [640, 360]},
             {"time": 0.2, "type": "key", "key": "Return", "action": "press"}])",
         15);
    // Tab leaves no trace because nothing was selected at time 0. Return arrives as key code 13,
    // and the listener hears it before the input submits its text.
    EXPECT_EQ(Text("table.concat(log, ', ')"), "key 13, submit ok");
    EXPECT_TRUE(Eval("input.isSelected").ToBool());
}

// The variable list is the toggle's own onChange, not a copy, so what is added through it fires
// when the toggle changes. Turning it on runs f and g, and g then drops out because it was added
// to run once. Execute runs f alone. With f removed, turning it off runs nothing. Set leaves g as
// the single entry, d adds f again, and turning it on runs g and f.
TEST_F(UIKinds, EventDelegatesAddSetRemoveAndRunOnce) {
    Run(R"(
        toggle = child("t"):AddComponent("UIToggle")
        calls = {}
        function f() calls[#calls + 1] = "f" end
        function g() calls[#calls + 1] = "g" end
        list = toggle.onChange
        EventDelegate.Add(list, f)
        EventDelegate.Add(list, g, true)
        toggle.value = true
        EventDelegate.Execute(list)
        removed = EventDelegate.Remove(list, f)
        toggle.value = false
        EventDelegate.Set(toggle.onChange, g)
        local d = EventDelegate.New(f)
        EventDelegate.Add(toggle.onChange, d)
        toggle.value = true
        again = EventDelegate.Remove(toggle.onChange, d)
        count = toggle.onChange.Count
    )");
    EXPECT_EQ(Text("table.concat(calls, ',')"), "f,g,f,g,f");
    EXPECT_TRUE(Eval("removed").ToBool());
    EXPECT_TRUE(Eval("again").ToBool());
    // Removing by the delegate object d takes out its entry and leaves g.
    EXPECT_EQ(Num("count"), 1);
}

TEST_F(UIKinds, RootScalingGivesTheActiveHeight) {
    struct Case {
        int style;  // Flexible, Constrained
        bool fitWidth, fitHeight;
        int screenWidth, screenHeight;
        int activeHeight;
    };
    // The flexible style uses the screen height kept within 320 and 1536, so 300 becomes 320 and
    // 2000 becomes 1536. The constrained style fitting the height gives 720 on any screen. Fitting
    // the width gives manualWidth * height / width, here 1280 * 1000 / 1000 = 1280. With both set,
    // the screen's shape decides: 2560x720 is wider than 16:9 and fits the height.
    const Case cases[] = {
        {0, false, true, 1280, 720, 720},
        {0, false, true, 640, 300, 320},  // below the minimum height
        {0, false, true, 3000, 2000, 1536},
        {1, false, true, 1920, 1080, 720},  // above the maximum
        {1, true, false, 1000, 1000, 1280},
        {1, true, true, 1000, 1000, 1280},  // narrower than 16:9: fit the width
        {1, true, true, 2560, 720, 720},
    };
    for (const Case& c : cases) {
        // The size is set before the script reads the root, so activeHeight must follow the
        // present screen. The fixture's constructor sets 1280x720 again for the next test.
        eng::Screen::width = c.screenWidth;
        eng::Screen::height = c.screenHeight;
        Run("r = root:GetComponent('UIRoot'); r.manualWidth = 1280; r.manualHeight = 720; r.scalingStyle = " +
            std::to_string(c.style) + "; r.fitWidth = " + (c.fitWidth ? "true" : "false") +
            "; r.fitHeight = " + (c.fitHeight ? "true" : "false"));
        EXPECT_EQ(Num("r.activeHeight"), c.activeHeight) << c.screenWidth << "x" << c.screenHeight;
        // The adjustment is virtual pixels per screen pixel: 1280 / 1000 = 1.28 for the square
        // screen, and below 1 when the screen is taller than the active height.
        EXPECT_NEAR(Num("r.pixelSizeAdjustment"), static_cast<double>(c.activeHeight) / c.screenHeight, 1e-4);
    }
}

// onChange is attached after SetAnchor, which has already sized the widget. From then on the pivot
// change and UpdateAnchors leave the size alone, so a count above 0 would mean a needless resize.
TEST_F(UIKinds, WidgetsCarryPivotsColoursAndAnchors) {
    Run(R"(
        local frame = child("frame", root, 100, 50)
        frame:AddComponent("UISprite"):SetDimensions(200, 100)
        local go = child("inner", root)
        w = go:AddComponent("UISprite")
        w:SetAnchor(frame, 10, 20, -10, -20)
        sized = 0
        w.onChange = function() sized = sized + 1 end
        w.pivot = UIWidget.Pivot.BottomLeft
        w:UpdateAnchors()
        corner = w.localCorners[3]
        w.color = Color.New(1, 0.5, 0, 1)
        w.alpha = 0.5
        root:AddComponent("UIPanel").alpha = 0.5
    )");
    // The frame spans x 0..200, y 0..100; the widget sits 10 and 20 pixels inside it.
    EXPECT_EQ(Text("w.width .. 'x' .. w.height .. ' ' .. xy(w.gameObject)"), "180x60 10,20");
    // Lua counts from 1, so index 3 is the third corner, the top right. With the pivot at the
    // bottom left it equals the widget's full size.
    EXPECT_EQ(Text("corner.x .. ',' .. corner.y"), "180,60");
    EXPECT_TRUE(Eval("w.isAnchored").ToBool());
    EXPECT_EQ(Num("sized"), 0);  // the pivot moved, the size stayed
    // The widget's own 0.5 is multiplied by the panel's 0.5. Setting alpha left the colour's green
    // channel as it was.
    EXPECT_DOUBLE_EQ(Num("w.finalAlpha"), 0.25);
    EXPECT_DOUBLE_EQ(Num("w.color.g"), 0.5);
    // The anchors go first, so that the new size is the widget's own and not one the frame
    // dictates. This real change of size is the one that onChange reports.
    Run("w:ResetAnchors(); w:SetDimensions(5, 5)");
    EXPECT_FALSE(Eval("w.isAnchored").ToBool());
    EXPECT_EQ(Num("sized"), 1);
}

TEST_F(UIKinds, LabelsSpritesAtlasesAndDrawCalls) {
    // Half an em a character: five characters a line of 50 pixels, a line per 20.
    eng::FontMetrics::SetDefault(eng::FontMetrics::Monospace());
    // The default font metrics are shared by the whole program. The destructor resets them however
    // the test ends, so labels in later tests are not measured with the monospace font.
    struct Restore {
        ~Restore() { eng::FontMetrics::SetDefault(nullptr); }
    } restore;
    Run(R"(
        label = child("label", root):AddComponent("UILabel")
        label:SetDimensions(50, 40)  -- five characters a line, two lines
        label.effectStyle = UILabel.Effect.Outline
        label.effectColor = Color.New(0, 0, 0, 1)
        label.overflowMethod = UILabel.Overflow.ClampContent
        label.text = "abcdefghijklmno"
        sprite = child("sprite", root):AddComponent("UISprite")
        sprite.fillAmount = 1.5
        sprite.flip = UIBasicSprite.Flip.Both
        atlas = child("atlas", root):AddComponent("UIAtlas")
    )");
    EXPECT_EQ(Text("label.processedText"), "abcdefghij");
    // Fifteen characters make three lines. The count includes the line that clamping cut from
    // processedText, which holds the ten characters that fit.
    EXPECT_EQ(Num("label.lineCount"), 3);
    EXPECT_EQ(Num("label.effectStyle"), 2);
    EXPECT_DOUBLE_EQ(Num("sprite.fillAmount"), 1);
    EXPECT_EQ(Num("sprite.flip"), 3);
    EXPECT_TRUE(
        Eval("sprite:GetAtlasSprite() == nil and atlas:GetSprite('x') == nil and #atlas.spriteList == 0")
            .ToBool());
    EXPECT_EQ(Text("NGUIText.StripSymbols('[ff0000]red[-] [url=a:b]link[/url]')"), "red link");
    EXPECT_EQ(Text("NGUIText.EncodeColor('hi', Color.New(1, 0, 0, 1))"), "[FF0000]hi[-]");
    // Batches: sprite 1 and 2 share a source, the label (a font) cuts the run.
    struct Case {
        int spriteA, spriteB, label;
        int drawCalls;
    };
    // Widgets are drawn in order of depth, and neighbours with the same source share a draw call.
    // Depths 1, 3, 2 put the label between the sprites, giving sprite, label, sprite and three
    // calls; with the label first or last the sprites stay together and two are enough.
    const Case cases[] = {{1, 2, 3, 2}, {1, 3, 2, 3}, {3, 1, 2, 3}, {2, 3, 1, 2}};
    Run(R"(
        other = child("sprite2", root):AddComponent("UISprite")
        function batches(a, b, l) sprite.depth = a; other.depth = b; label.depth = l; return UIDrawCall.Count end
    )");
    for (const Case& c : cases)
        EXPECT_EQ(Num("batches(" + std::to_string(c.spriteA) + "," + std::to_string(c.spriteB) + "," +
                      std::to_string(c.label) + ")"),
                  c.drawCalls)
            << c.spriteA << c.spriteB << c.label;
    // This depends on the last row, which put the label at the lowest depth, so the font's batch
    // comes first.
    EXPECT_EQ(Text("UIDrawCall.activeList[1].material .. '|' .. UIDrawCall.activeList[2].material"), "font|");
}

TEST_F(UIKinds, WrapContentReusesItemsAndCentringSpringsToTheNearestChild) {
    Run(R"(
        view = child("view", root)
        local panel = view:AddComponent("UIPanel")
        panel.clipSize = Vector2.New(200, 100)
        view:AddComponent("UIScrollView").movement = UIScrollView.Movement.Horizontal
        local content = child("content", view)
        wrap = content:AddComponent("UIWrapContent")
        wrap.itemSize = 100
        items = {}
        wrap.onInitializeItem = function(go, wrapIndex, realIndex) items[go.name] = realIndex end
        for i = 1, 4 do child("item" .. i, content, (i - 1) * 100, 0) end
    )");
    world.Step(1);
    // Four items of 100 around a centre at 0: item4 (at 300) lies beyond 200 and wraps to -100.
    EXPECT_EQ(Text("items.item1 .. ',' .. items.item2 .. ',' .. items.item3 .. ',' .. items.item4"),
              "0,1,2,-1");
    // The wrapping range is now 250 - 200 = 50 to 450. item4 at -100 goes back to 300, index 3,
    // and item1 at 0 jumps ahead by 400 to 400, index 4. The real index is the position divided by
    // the item size, so it keeps growing as items are reused.
    Run("view:GetComponent('UIScrollView'):MoveRelative(Vector3.New(-250, 0, 0))");  // the clip moves to 250
    world.Step(1);
    EXPECT_EQ(Num("items.item4"), 3);
    EXPECT_EQ(Num("items.item1"), 4);
    // The view is moved before UICenterOnChild is added, so the centring starts from 130 and finds
    // page2 at 100 nearest, closer than page3 at 200.
    Run(R"(
        local view2 = child("view2", root, 0, 300)
        local panel = view2:AddComponent("UIPanel")
        panel.clipSize = Vector2.New(100, 100)
        view2:AddComponent("UIScrollView").movement = UIScrollView.Movement.Horizontal
        local strip = child("strip", view2)
        for i = 1, 3 do child("page" .. i, strip, (i - 1) * 100, 0) end
        view2:GetComponent("UIScrollView"):MoveRelative(Vector3.New(-130, 0, 0))  -- page2 is 30 off the centre
        centre = strip:AddComponent("UICenterOnChild")
        centre.onCenter = function(go) centred = go.name end
        view2ref = view2
    )");
    // 200 frames are 4 s, long enough for the spring to settle within the tolerance of 0.05.
    world.Step(200);
    EXPECT_EQ(Text("centred .. ' ' .. centre.centeredObject.name"), "page2 page2");
    EXPECT_NEAR(Num("view2ref.transform.localPosition.x"), -100, 0.05);
}

// The box itself sits at x 10, which must not show in the bounds, because they are relative to it.
// a covers x -40..-20 and b covers x 10..50, y -15..25. The next depth is one above the deepest
// child, 4 + 1 = 5, and AdjustDepth then shifts b to 4 + 10 = 14.
TEST_F(UIKinds, MathTextAndToolHelpers) {
    Run(R"(
        box = child("box", root, 10, 0)
        a = NGUITools.AddChild(box)
        a:AddComponent("UISprite"):SetDimensions(20, 10)
        a.transform.localPosition = Vector3.New(-30, 0, 0)
        b = NGUITools.AddChild(box)
        b:AddComponent("UISprite"):SetDimensions(40, 40)
        b:GetComponent("UISprite").depth = 4
        b.transform.localPosition = Vector3.New(30, 5, 0)
        bounds = NGUIMath.CalculateRelativeWidgetBounds(box.transform)
        nextDepth = NGUITools.CalculateNextDepth(box)
        NGUITools.AdjustDepth(box, 10)
        adjusted = b:GetComponent("UISprite").depth
        NGUITools.SetActive(a, false)
        hidden = NGUITools.GetActive(a)
        tween = TweenHeight.Begin(b:GetComponent("UISprite"), 0, 12)
    )");
    // The sprites span x -40..50 and y -15..25 around the box.
    EXPECT_EQ(Text("string.format('%g %g %g %g', bounds.min.x, bounds.min.y, bounds.max.x, bounds.max.y)"),
              "-40 -15 50 25");
    EXPECT_EQ(Text("string.format('%g %g', bounds.center.x, bounds.size.y)"), "5 40");
    EXPECT_EQ(Num("nextDepth"), 5);
    EXPECT_EQ(Num("adjusted"), 14);
    EXPECT_FALSE(Eval("hidden").ToBool());
    EXPECT_EQ(Num("b:GetComponent('UISprite').height"), 12);
    struct Case {
        const char* expression;
        const char* expected;
    };
    // RepeatIndex wraps negative indices from the end, so -1 of 4 is 3, and gives 0 for an empty
    // range instead of dividing by it. Six hex digits give an opaque colour, hence the added FF.
    // The counted text is six bytes but three characters.
    const Case cases[] = {
        {"NGUIMath.RepeatIndex(-1, 4)", "3"},
        {"NGUIMath.RepeatIndex(9, 4)", "1"},
        {"NGUIMath.RepeatIndex(2, 0)", "0"},
        {"NGUIMath.ColorToHex(NGUIMath.HexToColor('FF8000'))", "FF8000FF"},
        {"NGUIMath.ColorToHex(NGUIMath.HexToColor('zz8000'))", "FFFFFFFF"},  // malformed: white
        {"NGUIText.CharacterCount('a\xe4\xb8\xad\xc3\xa9')", "3"},
        {"NGUIText.StripSymbols('[b]bold[/b] [00ff00]green[-]')", "bold green"},
    };
    // tostring lets numbers and strings go through the same text comparison.
    for (const Case& c : cases)
        EXPECT_EQ(Text(std::string("tostring(") + c.expression + ")"), c.expected) << c.expression;
    Run("NGUITools.DestroyChildren(box.transform)");
    world.Step(1);
    EXPECT_EQ(Num("box.transform.childCount"), 0);
}

TEST_F(UIKinds, SlidersFollowTheTouchAndScrollBarsFollowTheView) {
    // A 200 wide slider at the centre of the screen: screen x 540 is its left end, 740 its right.
    Run(R"(
        slider = child("slider"):AddComponent("UISlider")
        slider:SetDimensions(200, 20)
        finished = 0
        slider.onDragFinished = function() finished = finished + 1 end
    )");
    struct Case {
        const char* setup;
        const char* touches;
        double value;
        int finished;
    };
    // The slider keeps its state and the finish count adds up over the rows. A tap at 590 gives
    // (590 - 540) / 200 = 0.25 and is no drag, so nothing finishes. The drag ends at 900, beyond
    // the right end, and stops at 1. From right to left the same tap gives 1 - 0.25 = 0.75.
    const Case cases[] = {
        {"", R"([{"time": 0, "type": "touch", "phase": "tap", "position": [590, 360]}])", 0.25, 0},
        {"", R"([{"time": 0, "type": "touch", "phase": "began", "position": [600, 360]},
                 {"time": 0.02, "type": "touch", "phase": "moved", "position": [700, 360]},
                 {"time": 0.04, "type": "touch", "phase": "moved", "position": [900, 360]},
                 {"time": 0.06, "type": "touch", "phase": "ended", "position": [900, 360]}])",
         1, 1},
        {"slider.fillDirection = UIProgressBar.FillDirection.RightToLeft",
         R"([{"time": 0, "type": "touch", "phase": "tap", "position": [590, 360]}])", 0.75, 1},
    };
    for (const Case& c : cases) {
        Run(c.setup);
        Play(c.touches, 6);
        EXPECT_NEAR(Num("slider.value"), c.value, 1e-4) << c.touches;
        EXPECT_EQ(Num("finished"), c.finished) << c.touches;
    }
    // A view of 100 over content 400 wide (x -50..350): the bar shows a quarter and the place.
    Run(R"(
        view = child("view", root, 0, 200)
        local panel = view:AddComponent("UIPanel")
        panel.clipSize = Vector2.New(100, 100)
        clipMoves = 0
        panel.onClipMove = function() clipMoves = clipMoves + 1 end
        scroll = view:AddComponent("UIScrollView")
        content = child("content", view, 150, 0)
        content:AddComponent("UISprite"):SetDimensions(400, 100)
        bar = child("bar", root, 0, -200):AddComponent("UIScrollBar")
        scroll.horizontalScrollBar = bar
    )");
    world.Step(1);
    EXPECT_NEAR(Num("bar.barSize"), 0.25, 1e-4);
    EXPECT_NEAR(Num("bar.value"), 0, 1e-4);
    Run("scroll:MoveRelative(Vector3.New(-150, 0, 0))");  // the clip centre moves to 150: half way
    EXPECT_NEAR(Num("bar.value"), 0.5, 1e-4);
    Run("bar.value = 1");  // the bar moves the content: the clip reaches its right end, 300
    EXPECT_NEAR(Num("view.transform.localPosition.x"), -300, 1e-3);
    // One move came from the view and one from the bar. Each updates the other side, so a higher
    // count would mean that the update had bounced back as a second move.
    EXPECT_EQ(Num("clipMoves"), 2);
    // Dragging the content (now at screen x 290..690, y 560) runs the scroll callbacks.
    Run(R"(
        content:AddComponent("UIDragScrollView")
        started, moved, ended = 0, 0, 0
        scroll.onDragStarted = function() started = started + 1 end
        scroll.onMomentumMove = function() moved = moved + 1 end
        scroll.onDragFinished = function() ended = ended + 1 end
    )");
    // No view is assigned to the UIDragScrollView, so it has to find the one above it. The two
    // moves of 20 pixels take the view from -300 to -260, with one momentum callback for each.
    Play(R"([{"time": 0, "type": "touch", "phase": "began", "position": [500, 560]},
             {"time": 0.02, "type": "touch", "phase": "moved", "position": [520, 560]},
             {"time": 0.04, "type": "touch", "phase": "moved", "position": [540, 560]},
             {"time": 0.06, "type": "touch", "phase": "ended", "position": [540, 560]}])",
         6);
    EXPECT_EQ(Text("started .. ' ' .. moved .. ' ' .. ended"), "1 2 1");
    EXPECT_NEAR(Num("view.transform.localPosition.x"), -260, 1e-3);
    EXPECT_NEAR(Num("bar.value"), 260.0 / 300, 1e-3);  // the clip centre back at 260 of 0..300
}

TEST_F(UIKinds, SpriteAnimationPlaysTheAtlasPicturesInNameOrder) {
    Run(R"(
        go = child("coin")
        sprite = go:AddComponent("UISprite")
    )");
    // The script has to create "coin" first, since the object is looked up by name. The atlas is
    // then attached from C++, where it can be built from a prefab description in JSON.
    auto* sprite = eng::GameObject::Find("coin")->GetComponent<eng::UISprite>();
    // coin_2 is listed before coin_1 so that playing in name order differs from the listed order,
    // and gem lacks the prefix, so three pictures remain.
    sprite->atlas = std::make_shared<eng::PrefabAsset>(
        "coins", nlohmann::json::parse(R"({"components": [{"type": "UIAtlas",
        "sprites": [{"name": "coin_2", "width": 30, "height": 32, "paddingLeft": 1, "paddingRight": 1},
                    {"name": "coin_1", "width": 30, "height": 32}, {"name": "coin_3"}, {"name": "gem"}]}]})"));
    Run(R"(
        sprite.spriteName = "coin_2"
        sprite:MakePixelPerfect()
        data = sprite:GetAtlasSprite()
        anim = go:AddComponent("UISpriteAnimation")
        anim.namePrefix = "coin_"
        anim.framesPerSecond = 10
        anim.loop = false
    )");
    // The pixel-perfect size includes the padding: 1 + 30 + 1 = 32 wide.
    EXPECT_EQ(Text("sprite.width .. 'x' .. sprite.height .. ' ' .. data.name .. ' ' .. data.paddingLeft"),
              "32x32 coin_2 1");
    struct Step {
        int frames;
        const char* sprite;
        bool playing;
    };
    // Ten pictures a second are one every five frames of 0.02 s; once past the last it stops.
    const Step steps[] = {
        {3, "coin_1", true}, {4, "coin_2", true}, {5, "coin_3", true}, {5, "coin_3", false}};
    world.Step(1);  // Start reads the pictures
    // The reset starts the clock again at the first picture, so the frame used for Start does not
    // shift the counts below.
    Run("anim:ResetToBeginning()");
    EXPECT_EQ(Text("sprite.spriteName .. ' ' .. anim.frames"), "coin_1 3");
    for (const Step& s : steps) {
        world.Step(s.frames);
        EXPECT_EQ(Text("sprite.spriteName"), s.sprite) << s.frames;
        EXPECT_EQ(Eval("anim.isPlaying").ToBool(), s.playing) << s.frames;
    }
}

}  // namespace
