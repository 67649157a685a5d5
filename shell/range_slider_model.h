// The two-thumb slider's values and their pixel geometry, without any drawing: the range [min, max], the
// selection [left, right] (left never beyond right, and at least the gap apart), the mapping of values to
// thumb positions, hit-testing, drags and keys. The widget (range_slider.h) feeds it its size and the user's
// input and paints what it says.
#pragma once

#include <functional>

// What a change notification is about, and what a drag moves. The numbers are the ones the window's
// trim-range handler reads.
enum class RangePart : int {
    Left = 0,  // the left value (left thumb)
    Right = 1, // the right value (right thumb)
    Both = 2,  // the whole selection (the bar between the thumbs)
};

// A rectangle in the slider's client pixels; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelRect&) const = default;
};

class RangeSliderModel {
  public:
    // Width of a thumb and the margin at either end of the track, in pixels.
    static constexpr int thumb_width = 8;

    // Called synchronously for every change notification, in the order the changes happen; it may call back
    // into the model (SetSelection from inside it re-enters normalising).
    using Notify = std::function<void(RangePart part, bool finished)>;

    explicit RangeSliderModel(Notify notify);

    // min = the smaller of a and b, max = the larger; then the selection is normalised into it.
    void SetMinMax(double a, double b);
    // left = l, right = r as given (not sorted); then normalised: a value outside [min, max] is pulled in,
    // each pull notified with finished = false.
    void SetSelection(double l, double r);
    void GetSelection(double& l, double& r) const {
        l = m_left;
        r = m_right;
    }
    double Min() const { return m_min; }
    double Max() const { return m_max; }

    // The client area the values map onto; the track spans width - 2 * thumb_width pixels (never below 0).
    void SetClientSize(int width, int height);
    int TrackWidth() const { return m_track_width; }

    // Left edge of the left thumb (lp) and its counterpart for the right value (rp): track_width * (value -
    // min) / (max - min) + 0.5, truncated. With min == max both are 0, so the thumbs sit at the left end.
    int LeftPixel() const { return ValueToPixel(m_left); }
    int RightPixel() const { return ValueToPixel(m_right); }
    // The track pixel of any value, mapped like the thumbs'.
    int PixelOfValue(double value) const { return ValueToPixel(value); }
    // Where the thumbs are hit: [lp, lp + thumb_width) and [rp + thumb_width, rp + 2 * thumb_width), full
    // height; at left == right they touch. The bar is what lies strictly between them.
    PixelRect LeftThumbRect() const;
    PixelRect RightThumbRect() const;
    PixelRect BarRect() const;

    // A left-button press at (x, y): starts dragging the left thumb, the right thumb or the bar, whichever is
    // hit (in that order); a press on the track outside the selection starts nothing. Returns whether a drag
    // is (now) in progress.
    bool Press(int x, int y);
    // The mouse at x while dragging: moves the grabbed part (thumbs stop at each other and at the ends, the
    // bar keeps its width) and notifies with finished = false. Nothing happens when no drag is in progress.
    void Move(int x);
    // Ends a drag with the finished notification for the dragged part. Nothing when no drag is in progress.
    void Release();
    bool Dragging() const { return m_dragging; }
    RangePart DragPart() const { return m_drag_part; }

    // The part the keys move: the part the last press took (the left thumb until then).
    RangePart KeyPart() const { return m_key_part; }
    void SetKeyPart(RangePart part) { m_key_part = part; }
    // How far an arrow key moves, in value units: `step`, and `big_step` with Shift (1 and 10 at first).
    void SetKeySteps(double step, double big_step);
    // The least distance kept between left and right (the window: one frame), 0 at first. A range shorter
    // than the gap keeps the whole range selected. Takes effect at the next change.
    void SetMinGap(double gap) { m_min_gap = gap > 0 ? gap : 0.0; }
    double MinGap() const { return m_min_gap; }
    // Whether the last key asked for more than the gap let it move (a thumb held short of the other one).
    bool KeyHeldByGap() const { return m_key_held_by_gap; }
    // The Left (direction -1) or Right (+1) arrow key: moves the key part by the step (`big`: the big step).
    // A thumb stops at the other thumb and at the range's ends; the bar keeps its width. Notifies with the
    // key part (finished = false), even when nothing moved. Does nothing at all when the range is empty or
    // there is no track.
    void Arrow(int direction, bool big);
    // Home (far_end false) or End: the key part as far as it goes that way (a thumb to the range's end or to
    // the other thumb, the bar to the range's end), notified like Arrow.
    void ToEnd(bool far_end);

  private:
    int ValueToPixel(double value) const;
    void Normalise();
    void Emit(RangePart part, bool finished) const;
    void MoveKeyPart(double delta, bool to_end);
    // The gap as it can be kept in the range now: never wider than the range itself.
    double Gap() const;

    Notify m_notify;
    double m_min = 0.0;
    double m_max = 1.0;
    double m_left = 0.0;
    double m_right = 1.0;
    int m_track_width = 0;
    int m_height = 0;
    bool m_dragging = false;
    RangePart m_drag_part = RangePart::Left;
    RangePart m_key_part = RangePart::Left;
    double m_key_step = 1.0;
    double m_key_big_step = 10.0;
    double m_min_gap = 0.0;
    bool m_key_held_by_gap = false;
    int m_drag_offset_x = 0; // from the grabbed part's centre to where the button went down
};
