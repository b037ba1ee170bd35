/*
 * Works out the size, place and text layout of UI elements, runs toggle groups and registers the
 * basic UI types for JSON. UIRoot turns the screen size into a virtual height, from which an
 * unclipped panel takes its extent, and anchored widgets measure themselves against the corners of
 * other widgets or panels. Anchors and label overflow both resize through SetSize, which keeps the
 * box collider in step and reports changes. Label queries go through Layout, which rebuilds its
 * cached result when an input differs. Live widgets stand in one shared list that they join on
 * construction and leave on destruction.
 */
#include "engine/ui/UIWidgets.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIRegistry.hpp"
#include "engine/ui/UITextLayout.hpp"

namespace eng {

namespace {
bool IsHex(char c) {
    // The cast is needed because isxdigit is undefined for negative values, which a plain char
    // holding a UTF-8 byte can have.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

int UIRoot::GetActiveHeight(int screenWidth, int screenHeight) const {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    if (scalingStyle == Scaling::Flexible)
        return std::clamp(screenHeight, minimumHeight, std::max(minimumHeight, maximumHeight));
    // The screen size is tested first because the aspect is a divisor below. With a manual size of
    // 1280 x 720 and a 1000 x 1000 screen, the aspect of 1 is below 1.78, so the height becomes
    // 1280 and the full 1280 units of width fit.
    if (fitWidth && screenWidth > 0 && screenHeight > 0) {
        const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
        const float manualAspect =
            static_cast<float>(manualWidth) / static_cast<float>(std::max(1, manualHeight));
        // With both fits the tighter one wins: a screen narrower than the manual size fits its width.
        if (!fitHeight || screenAspect < manualAspect)
            return static_cast<int>(std::lround(static_cast<float>(manualWidth) / screenAspect));
    }
    // Reached when width is not fitted, or when both are and the screen is at least as wide in
    // shape as the manual size.
    return manualHeight;
}

int UIRoot::activeHeight() const {
    return GetActiveHeight(Screen::width, Screen::height);
}

// Gives virtual units per screen pixel at the asked height. The width is scaled along to keep the
// screen's shape: on a 1920 x 1080 screen, 540 is paired with a width of 960, and an active height
// of 720 then gives 720 / 540, about 1.33.
float UIRoot::GetPixelSizeAdjustment(int screenHeight) const {
    if (screenHeight <= 0) return 1;
    const int screenWidth =
        Screen::height > 0 ? Screen::width * screenHeight / Screen::height : Screen::width;
    return static_cast<float>(GetActiveHeight(screenWidth, screenHeight)) / static_cast<float>(screenHeight);
}

float UIRoot::pixelSizeAdjustment() const {
    return GetPixelSizeAdjustment(Screen::height);
}

// Takes the first match in the world's object order, passing over inactive objects, ones queued
// for destruction and disabled roots. Null when none is left.
UIRoot* UIRoot::First() {
    for (auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        if (auto* root = go->GetComponent<UIRoot>(); root && root->GetEnabled()) return root;
    }
    return nullptr;
}

// One above the highest depth in use, counting panels on inactive objects too; 0 when there are no
// panels.
int UIPanel::NextUnusedDepth() {
    int next = 0;
    bool any = false;
    for (auto& go : World::Instance().Objects()) {
        if (go->IsDestroyQueued()) continue;
        for (UIPanel* p : go->GetComponents<UIPanel>()) {
            // The first panel sets the result without comparing it to the initial 0, so a lone
            // panel at -5 gives -4.
            next = any ? std::max(next, p->depth + 1) : p->depth + 1;
            any = true;
        }
    }
    return next;
}

Vector2 PivotOffset(UIPivot pivot) {
    const int i = static_cast<int>(pivot);
    // Relies on UIPivot listing three rows of three, top row first and left to right. Value 5 is
    // column 2 of row 1 and gives (1, 0.5), the middle of the right edge; y counts up from the
    // bottom. The division i / 3 must stay an integer one.
    return Vector2(static_cast<float>(i % 3) * 0.5f, 1.f - static_cast<float>(i / 3) * 0.5f);
}

// One target is enough here, while UIWidget::UpdateAnchors moves an axis only when both its sides
// have one.
bool UIRect::isAnchored() const {
    return leftAnchor.target || rightAnchor.target || bottomAnchor.target || topAnchor.target;
}

// Ties the four sides to the same object: left and bottom to its low edges, right and top to its
// high ones, with the arguments as offsets. An inset of 10 all round is therefore 10, 10, -10,
// -10. A null object clears the targets and leaves the current place and size.
void UIRect::SetAnchor(GameObject* go, int left, int bottom, int right, int top) {
    Transform* t = go ? go->transform() : nullptr;
    leftAnchor = {Ref<Transform>(t), 0, left};
    bottomAnchor = {Ref<Transform>(t), 0, bottom};
    rightAnchor = {Ref<Transform>(t), 1, right};
    topAnchor = {Ref<Transform>(t), 1, top};
    if (t) UpdateAnchors();
}

void UIRect::ResetAnchors() {
    leftAnchor = {};
    bottomAnchor = {};
    rightAnchor = {{}, 1, 0};
    topAnchor = {{}, 1, 0};
}

std::array<Vector3, 4> UIRect::worldCorners() const {
    // A plain rect has no extent, so its four corners coincide.
    const Vector3 p = transform()->GetPosition();
    return {p, p, p, p};
}

void UIRect::Update() {
    // Repeated each update so that the rect follows targets that move or change size.
    if (isAnchored()) UpdateAnchors();
}

std::array<Vector3, 4> UIPanel::worldCorners() const {
    Vector2 centre = clipOffset, size = clipSize;
    // Without clipping and with no clip size the panel covers the screen, converted to virtual
    // units: 1920 x 1080 at an adjustment of 2/3 gives 1280 x 720. In this case clipCenter is left
    // out and clipOffset alone sets the centre.
    if (clipping == Clipping::None && clipSize == Vector2(0)) {
        const UIRoot* root = gameObject()->GetComponentInParent<UIRoot>();
        const float adjust = root ? root->pixelSizeAdjustment() : 1.f;
        size = Vector2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)) * adjust;
    } else {
        centre += clipCenter;
    }
    const Vector2 lo = centre - size * 0.5f, hi = centre + size * 0.5f;
    const Transform* t = transform();
    // Bottom left, top left, top right, bottom right. UpdateAnchors takes entries 0 and 2 as
    // opposite corners, so this order must match the widgets' one.
    return {t->TransformPoint(Vector3(lo.x, lo.y, 0)), t->TransformPoint(Vector3(lo.x, hi.y, 0)),
            t->TransformPoint(Vector3(hi.x, hi.y, 0)), t->TransformPoint(Vector3(hi.x, lo.y, 0))};
}

namespace {
std::vector<UIWidget*>& WidgetRegistry() {
    // Never torn down: widgets of a world destroyed at exit still leave it.
    static auto* widgets = new std::vector<UIWidget*>();
    return *widgets;
}
}  // namespace

UIWidget::UIWidget() {
    auto& all = WidgetRegistry();
    // Remembers the widget's own slot, so that the destructor can remove it without a search.
    registryIndex_ = all.size();
    all.push_back(this);
}

UIWidget::~UIWidget() {
    // The last one takes the leaving one's place.
    auto& all = WidgetRegistry();
    // Deleting A from [A, B, C] gives [C, B] with C's index set to 0. If the leaving widget is
    // itself the last, these steps write it over itself and the pop removes it. The order of All()
    // therefore changes as widgets go, and code walking the list must expect that.
    UIWidget* last = all.back();
    all[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    all.pop_back();
}

const std::vector<UIWidget*>& UIWidget::All() {
    return WidgetRegistry();
}

float UIWidget::finalAlpha() const {
    float a = alpha;
    // Starts at the widget's own object, so a panel there counts as well. Alphas of parent widgets
    // are not applied: 0.8 under two panels of 0.5 gives 0.2.
    for (const Transform* t = transform(); t; t = t->GetParent())
        if (auto* p = t->gameObject()->GetComponent<UIPanel>()) a *= p->alpha;
    return a;
}

std::array<Vector3, 4> UIWidget::localCorners() const {
    const Vector2 po = pivotOffset();
    // The pivot lies at the local origin: a width of 100 with a pivot offset of 0.5 runs from -50
    // to 50.
    const float x0 = -po.x * static_cast<float>(width), y0 = -po.y * static_cast<float>(height);
    const float x1 = x0 + static_cast<float>(width), y1 = y0 + static_cast<float>(height);
    return {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
}

std::array<Vector3, 4> UIWidget::worldCorners() const {
    auto c = localCorners();
    for (auto& p : c) p = transform()->TransformPoint(p);
    return c;
}

void UIWidget::UpdateAnchors() {
    // Each axis follows its anchors once both of its sides have a target.
    const Transform* parent = transform()->GetParent();
    // Anchors are worked out in the parent's space because the result is written as a local
    // position. Without a parent, world space is the local space.
    auto toParent = [parent](Vector3 world) { return parent ? parent->InverseTransformPoint(world) : world; };
    // Finds the low and high edge of the target along one axis. The target must be set; the
    // callers below test that first. A target with neither widget nor panel counts as a single
    // point, so lo equals hi and the relative part has no effect.
    auto span = [&](const AnchorPoint& a, bool horizontal, float& lo, float& hi) {
        GameObject* go = a.target->gameObject();
        std::array<Vector3, 4> corners;
        if (auto* r = go->GetComponent<UIWidget>())
            corners = r->worldCorners();
        else if (auto* p = go->GetComponent<UIPanel>())
            corners = p->worldCorners();
        else
            corners = {a.target->GetPosition(), a.target->GetPosition(), a.target->GetPosition(),
                       a.target->GetPosition()};
        const Vector3 bl = toParent(corners[0]), tr = toParent(corners[2]);
        lo = horizontal ? bl.x : bl.y;
        hi = horizontal ? tr.x : tr.y;
    };
    auto side = [&](const AnchorPoint& a, bool horizontal) {
        float lo = 0, hi = 0;
        span(a, horizontal, lo, hi);
        // On a target running from -200 to 200, relative 0 with offset 10 gives -190, and relative
        // 1 with offset -10 gives 190.
        return lo + (hi - lo) * a.relative + static_cast<float>(a.absolute);
    };
    Vector3 pos = transform()->GetLocalPosition();
    int w = width, h = height;
    const Vector2 po = pivotOffset();
    if (leftAnchor.target && rightAnchor.target) {
        const float l = side(leftAnchor, true), r = side(rightAnchor, true);
        w = static_cast<int>(std::lround(r - l));
        // Uses the rounded width, so the left edge stays on its anchor and any rounding shows at
        // the right. Edges of -190 and 190 with a centred pivot give a width of 380 and x = 0.
        pos.x = l + po.x * static_cast<float>(w);
    }
    if (bottomAnchor.target && topAnchor.target) {
        const float b = side(bottomAnchor, false), t = side(topAnchor, false);
        h = static_cast<int>(std::lround(t - b));
        pos.y = b + po.y * static_cast<float>(h);
    }
    // Moved before it is resized, so that an onChange handler run by SetSize sees the new position
    // as well. An axis without both targets keeps its old value.
    transform()->SetLocalPosition(pos);
    SetSize(w, h);
}

float UIWidget::drawnWidth() const {
    // A mirrored widget has a negative scale, hence the absolute value. Only the widget's own
    // scale counts here, not that of its parents.
    return static_cast<float>(width) * std::abs(transform()->GetLocalScale().x);
}
float UIWidget::drawnHeight() const {
    return static_cast<float>(height) * std::abs(transform()->GetLocalScale().y);
}

UIPanel* UIWidget::panel() const {
    return gameObject()->GetComponentInParent<UIPanel>();
}

Rect UIWidget::ScreenRect() const {
    const auto corners = worldCorners();
    const Vector2 a = UICamera::WorldToScreen(corners[0], this);
    const Vector2 b = UICamera::WorldToScreen(corners[2], this);
    // The projected corners can come out in either order, for instance on a mirrored widget, so
    // they are sorted to keep width and height from being negative.
    const Vector2 lo = glm::min(a, b), hi = glm::max(a, b);
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void UIWidget::SetSize(int w, int h) {
    const bool changed = w != width || h != height;
    width = w;
    height = h;
    // Done even when the size is unchanged, which brings a collider that has drifted or was added
    // later back into line. Its depth is kept.
    if (autoResizeBoxCollider)
        if (auto* box = gameObject()->GetComponent<BoxCollider>())
            box->size = Vector3(static_cast<float>(w), static_cast<float>(h), box->size.z);
    // Comes last so that the handler sees the new size and collider. UpdateAnchors calls SetSize
    // on each pass, so without the test handlers would run constantly.
    if (changed && onChange) onChange();
}

void UILabel::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    // Before the notification, so that listeners find a self-sizing label already at its new size.
    ApplyOverflow();
    if (onTextChanged) onTextChanged(text_);
}

namespace {

std::size_t MarkupLength(const std::string& t, std::size_t i) {
    return UIMarkupLength(t, i);
}

}  // namespace

// A character takes one column, however many bytes it has.
std::size_t Utf8CharLength(const std::string& t, std::size_t i) {
    // NextUtf8 moves next past one character, so the difference is its length in bytes, such as 2
    // for an accented e.
    std::size_t next = i;
    NextUtf8(t, next);  // a malformed byte is a column of its own
    return next - i;
}

std::string StripMarkup(const std::string& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size();) {
        // A length of 0 means that no markup starts here, and the byte is copied as text.
        if (std::size_t n = MarkupLength(t, i)) {
            i += n;
            continue;
        }
        out += t[i++];
    }
    return out;
}

const FontMetrics& UILabel::metrics() const {
    // The default font is filled in on first use, and stays set from then on.
    if (!font) font = FontMetrics::Default();
    return *font;
}

const UITextLayout& UILabel::Layout() const {
    const FontMetrics& m = metrics();
    LayoutCache& c = layoutCache_;
    // These are the inputs the layout depends on. A new setting that affects it must be added here
    // and to the store at the end, or a stale layout would be returned. The font is compared by
    // address.
    if (c.valid && c.text == text_ && c.width == width && c.height == height && c.fontSize == fontSize &&
        c.overflow == overflowMethod && c.maxLineCount == maxLineCount && c.metrics == &m)
        return c.layout;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float size = static_cast<float>(std::max(1, fontSize));
    // Half a unit of slack keeps float error from rejecting text that fits exactly. A maxLineCount
    // of 0 or less means no limit.
    auto fits = [&](const UITextLayout& l) {
        return l.height() <= h + 0.5f && l.width <= w + 0.5f &&
               (maxLineCount <= 0 || l.lines <= maxLineCount);
    };
    auto clamp = [&](UITextLayout& l) {
        // The last line needs no gap below it, so one gap is added to the height first. A height
        // of 50 with lines of 24 and a gap of 4 gives 54.5 / 24, so two lines.
        const int fit =
            l.lineHeight > 0 ? static_cast<int>(std::floor((h + l.lineGap + 0.5f) / l.lineHeight)) : 1;
        KeepLines(l, maxLineCount > 0 ? std::min(maxLineCount, fit) : fit, text_.size());
    };
    UITextLayout l;
    switch (overflowMethod) {
        case Overflow::ResizeFreely:
            // Passes 0 instead of the label's width, since in this mode the width is a result of
            // the layout.
            l = LayOutText(text_, size, 0, m);
            if (maxLineCount > 0) KeepLines(l, maxLineCount, text_.size());
            break;
        case Overflow::ResizeHeight:
            l = LayOutText(text_, size, w, m);
            if (maxLineCount > 0) KeepLines(l, maxLineCount, text_.size());
            break;
        case Overflow::ClampContent:
            l = LayOutText(text_, size, w, m);
            clamp(l);
            break;
        case Overflow::ShrinkContent: {
            l = LayOutText(text_, size, w, m);
            if (fits(l)) break;
            // The largest whole size at which the text fits; past the smallest, the rest is cut.
            int lo = 1, hi = static_cast<int>(size) - 1;
            UITextLayout best = LayOutText(text_, 1, w, m);
            // If even size 1 does not fit there is nothing to search for, and the text is cut at
            // that size further down.
            const bool any = fits(best);
            // Halves the range and keeps the best fit so far, taking it that a size below a
            // fitting one fits too. From 20, with 13 as the largest fit, it tries 10, 15, 12, 13
            // and 14 and ends with 13.
            while (any && lo <= hi) {
                const int mid = (lo + hi) / 2;
                UITextLayout t = LayOutText(text_, static_cast<float>(mid), w, m);
                if (fits(t)) {
                    best = std::move(t);
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            l = std::move(best);
            if (!any) clamp(l);
            break;
        }
    }
    // The values must follow the member order of LayoutCache. The returned reference points into
    // this cache, so the next rebuild overwrites what it refers to.
    c = {true, text_, width, height, fontSize, overflowMethod, maxLineCount, &m, std::move(l)};
    return c.layout;
}

// Gives the label the size its text needs in the two resizing modes; the others keep theirs. The
// new size makes the cache key differ, but the next layout comes out the same, since neither mode
// uses the dimension it sets.
void UILabel::ApplyOverflow() {
    if (overflowMethod == Overflow::ResizeHeight) {
        // Rounds up so that nothing is cut off, less a hundredth so that float error adds no extra
        // unit: 24.005 gives 24, while 24.5 gives 25.
        SetSize(width, static_cast<int>(std::ceil(Layout().height() - 0.01f)));
    } else if (overflowMethod == Overflow::ResizeFreely) {
        const UITextLayout& l = Layout();
        SetSize(static_cast<int>(std::ceil(l.width - 0.01f)),
                static_cast<int>(std::ceil(l.height() - 0.01f)));
    }
}

int UILabel::lineCount() const {
    return Layout().lines;
}

std::string UILabel::processedText() const {
    // A prefix of the raw text, so markup inside it is still there.
    return text_.substr(0, Layout().shownBytes);
}

int UILabel::GetCharacterIndexAtPosition(Vector3 worldPos) const {
    const Vector3 local = transform()->InverseTransformPoint(worldPos);
    const auto corners = localCorners();
    // The layout is measured from the label's top left corner with y going down, while local space
    // has y going up; corner 1 is the top left.
    const UITextGlyph* g = Layout().At(local.x - corners[0].x, corners[1].y - local.y);
    return g ? static_cast<int>(g->index) : -1;
}

// Takes a byte index into the raw text, markup included. In "[url=a]Go[/url]" the indices 7 and 8,
// the letters of Go, give "a"; positions inside the tags give an empty string.
std::string UILabel::GetUrlAtCharacterIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= text_.size()) return {};
    // The nearest opening tag at or before the index. The 5 used below is the length of "[url=".
    const auto start = text_.rfind("[url=", static_cast<std::size_t>(index));
    if (start == std::string::npos) return {};
    const auto close = text_.find(']', start + 5);
    if (close == std::string::npos || static_cast<std::size_t>(index) <= close) return {};
    const auto end = text_.find("[/url]", close);
    if (end == std::string::npos || static_cast<std::size_t>(index) >= end) return {};
    return text_.substr(start + 5, close - start - 5);
}

std::string UILabel::GetUrlAtPosition(Vector3 worldPos) const {
    // A miss arrives as -1, which the lookup answers with an empty string.
    return GetUrlAtCharacterIndex(GetCharacterIndexAtPosition(worldPos));
}

void UIToggle::Set(bool state) {
    if (state == value_) return;
    // Stored before the rest of the group is switched off, so handlers run by those toggles
    // already see this one on.
    value_ = state;
    // A group of 0 or less means no group. Switching a toggle off leaves the others alone, so a
    // group can end up with none on.
    if (state && group > 0) {
        for (auto& go : World::Instance().Objects()) {
            if (go->IsDestroyQueued()) continue;
            for (UIToggle* other : go->GetComponents<UIToggle>())
                if (other != this && other->group == group && other->value_) other->Set(false);
        }
    }
    // A handler may destroy this toggle; the reference is tested before the toggle is passed to
    // anyChange.
    Ref<UIToggle> keep(this);
    UIToggle* previous = current;
    current = this;
    onChange.Execute();
    current = previous;
    if (keep && anyChange) anyChange(*this);
}

// Removes just [-] and six-digit colour tags, a narrower set than StripMarkup, which asks
// UIMarkupLength. "[FF0000]Hi[-]" becomes "Hi", while "[b]" stays as text.
std::string UILabel::PlainText() const {
    std::string out;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '[') {
            if (text_.compare(i, 3, "[-]") == 0) {
                // One less than the tag's three bytes, as the loop adds the last step itself; the
                // colour tag below skips 7 of its 8 in the same way.
                i += 2;
                continue;
            }
            // The length is tested first, so that neither the bracket nor the six digits are read
            // past the end of the text.
            if (i + 7 < text_.size() && text_[i + 7] == ']' &&
                std::all_of(text_.begin() + static_cast<long>(i) + 1,
                            text_.begin() + static_cast<long>(i) + 7, IsHex)) {
                i += 7;
                continue;
            }
        }
        out += text_[i];
    }
    return out;
}

void RegisterUITypes() {
    auto& registry = TypeRegistry::Instance();
    // UIRoot is the first type entered, so finding it means that an earlier call has been here.
    if (registry.Find("UIRoot")) return;
    auto& root = registry.Register<UIRoot>("UIRoot");
    root.fields["manualHeight"] = FieldOf(&UIRoot::manualHeight);
    root.fields["manualWidth"] = FieldOf(&UIRoot::manualWidth);
    root.fields["minimumHeight"] = FieldOf(&UIRoot::minimumHeight);
    root.fields["maximumHeight"] = FieldOf(&UIRoot::maximumHeight);
    root.fields["fitWidth"] = FieldOf(&UIRoot::fitWidth);
    root.fields["fitHeight"] = FieldOf(&UIRoot::fitHeight);
    root.fields["scalingStyle"] = EnumField(&UIRoot::scalingStyle);
    registry.Register<UIRect>("UIRect");
    auto& widget = registry.Register<UIWidget>("UIWidget", "UIRect");
    widget.fields["alpha"] = FieldOf(&UIWidget::alpha);
    widget.fields["width"] = FieldOf(&UIWidget::width);
    widget.fields["height"] = FieldOf(&UIWidget::height);
    widget.fields["depth"] = FieldOf(&UIWidget::depth);
    widget.fields["color"] = FieldOf(&UIWidget::color);
    widget.fields["pivot"] = EnumField(&UIWidget::pivot);
    widget.fields["autoResizeBoxCollider"] = FieldOf(&UIWidget::autoResizeBoxCollider);
    auto& label = registry.Register<UILabel>("UILabel", "UIWidget");
    label.fields["fontSize"] = FieldOf(&UILabel::fontSize);
    label.fields["overflowMethod"] = EnumField(&UILabel::overflowMethod);
    label.fields["effectStyle"] = EnumField(&UILabel::effectStyle);
    label.fields["effectColor"] = FieldOf(&UILabel::effectColor);
    label.fields["effectDistance"] = FieldOf(&UILabel::effectDistance);
    label.fields["maxLineCount"] = FieldOf(&UILabel::maxLineCount);
    // Goes through SetText instead of writing the member, so that a label filled from JSON is
    // resized and its listeners are told.
    label.fields["text"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UILabel&>(c).SetText(j.get<std::string>());
    };
    label.fields["text"].shape = "string";
    auto& basic = registry.Register<UIBasicSprite>("UIBasicSprite", "UIWidget");
    // Writes the same fields to the entries of UIBasicSprite, UISprite and UITexture, so a field
    // added here reaches all three. The cast inside needs a component derived from UIBasicSprite.
    auto spriteFields = [](TypeInfo& info) {
        info.fields["type"] = EnumField(&UIBasicSprite::type);
        info.fields["fillDirection"] = EnumField(&UIBasicSprite::fillDirection);
        info.fields["flip"] = EnumField(&UIBasicSprite::flip);
        info.fields["invert"] = FieldOf(&UIBasicSprite::invert);
        info.fields["fillAmount"] = [](Component& c, const nlohmann::json& j) {
            static_cast<UIBasicSprite&>(c).SetFillAmount(j.get<float>());
        };
        info.fields["fillAmount"].shape = "number (0 to 1)";
    };
    spriteFields(basic);
    auto& sprite = registry.Register<UISprite>("UISprite", "UIBasicSprite");
    spriteFields(sprite);
    sprite.fields["spriteName"] = FieldOf(&UISprite::spriteName);
    registry.Register<UISpriteAnimation>("UISpriteAnimation").fields["namePrefix"] =
        FieldOf(&UISpriteAnimation::namePrefix);
    TypeInfo& atlas = registry.Register<UIAtlas>("UIAtlas");
    atlas.fields["sprites"] = [](Component& c, const nlohmann::json& j) {
        // The same reader as an atlas template's.
        nlohmann::json doc{{"components", nlohmann::json::array({{{"type", "UIAtlas"}, {"sprites", j}}})}};
        static_cast<UIAtlas&>(c).spriteList = UIAtlas::SpritesOf(PrefabAsset("", std::move(doc)));
    };
    atlas.fields["sprites"].shape =
        R"([{"name": string, "x": integer, "y": integer, "width": integer, "height": integer, ...}, ...])";
    auto& font = registry.Register<UIFont>("UIFont");
    font.fields["defaultSize"] = FieldOf(&UIFont::defaultSize);
    font.fields["lineHeight"] = FieldOf(&UIFont::lineHeight);
    auto& texture = registry.Register<UITexture>("UITexture", "UIBasicSprite");
    spriteFields(texture);
    auto& bar = registry.Register<UIProgressBar>("UIProgressBar", "UIWidget");
    // Used for the progress bar, slider and scroll bar alike; the cast needs a component derived
    // from UIProgressBar.
    auto barFields = [](TypeInfo& info) {
        info.fields["value"] = [](Component& c, const nlohmann::json& j) {
            static_cast<UIProgressBar&>(c).Set(j.get<float>(), false);
        };
        info.fields["value"].shape = "number (0 to 1)";
        info.fields["numberOfSteps"] = FieldOf(&UIProgressBar::numberOfSteps);
        info.fields["fillDirection"] = EnumField(&UIProgressBar::fillDirection);
    };
    barFields(bar);
    barFields(registry.Register<UISlider>("UISlider", "UIProgressBar"));
    barFields(registry.Register<UIScrollBar>("UIScrollBar", "UISlider"));
    registry.Register<UIButton>("UIButton", "UIWidget");
    registry.Register<UIPlaySound>("UIPlaySound");
    auto& panel = registry.Register<UIPanel>("UIPanel", "UIRect");
    panel.fields["depth"] = FieldOf(&UIPanel::depth);
    panel.fields["alpha"] = FieldOf(&UIPanel::alpha);
    panel.fields["clipSize"] = FieldOf(&UIPanel::clipSize);
    panel.fields["clipCenter"] = FieldOf(&UIPanel::clipCenter);
    panel.fields["clipOffset"] = FieldOf(&UIPanel::clipOffset);
    panel.fields["clipping"] = EnumField(&UIPanel::clipping);
    registry.Register<UIWidgetContainer>("UIWidgetContainer");
    registry.Register<UIButtonColor>("UIButtonColor", "UIWidgetContainer");
    auto& toggle = registry.Register<UIToggle>("UIToggle", "UIWidgetContainer");
    // Setting through Set means that loading a true value also switches off the rest of the group
    // and runs the handlers, unless the toggle already had that value.
    toggle.fields["value"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIToggle&>(c).Set(j.get<bool>());
    };
    toggle.fields["value"].shape = "boolean";
    toggle.fields["group"] = FieldOf(&UIToggle::group);
    auto& input = registry.Register<UIInput>("UIInput");
    input.fields["value"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIInput&>(c).SetValue(j.get<std::string>());
    };
    input.fields["value"].shape = "string";
    input.fields["inputType"] = EnumField(&UIInput::inputType);
    input.fields["validation"] = EnumField(&UIInput::validation);
    input.fields["characterLimit"] = FieldOf(&UIInput::characterLimit);
    input.fields["defaultText"] = FieldOf(&UIInput::defaultText);
    auto& popup = registry.Register<UIPopupList>("UIPopupList", "UIWidgetContainer");
    popup.fields["items"] = FieldOf(&UIPopupList::items);
    popup.fields["fontSize"] = FieldOf(&UIPopupList::fontSize);
    popup.fields["padding"] = FieldOf(&UIPopupList::padding);
    popup.fields["isOpen"] = FieldOf(&UIPopupList::isOpen);
    popup.fields["value"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIPopupList&>(c).Set(j.get<std::string>(), false);
    };
    popup.fields["value"].shape = "string (one of its items)";
}

}  // namespace eng
