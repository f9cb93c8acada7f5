// A layout check for a window as the user sees it: every visible control lies inside its parent's client
// area; visible siblings do not overlap unless one is a group box, frame or tab control around the other;
// the text of every label, button, check box, group box, tab and column header, measured in the control's
// own font, fits the control; every picture control draws its picture at the control's size; and no
// scroll bar is shown that has nothing to scroll. Problems() describes each fault in one line.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "image.h"

namespace layout_check {

namespace detail {

// Window class name, cut to 63 characters by the fixed buffer; a failed call leaves the zeroed
// buffer and gives an empty string.
inline std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

inline std::string TextOf(HWND hwnd) {
  // One extra element for the terminating NUL that GetWindowTextA writes; data() read as a C
  // string stops at that NUL.
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1);
  GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// Class names compare without regard to case, so "button" and "Button" match.
inline bool IsClass(HWND hwnd, const char* name) { return lstrcmpiA(ClassOf(hwnd).c_str(), name) == 0; }

// One-line label for a fault: class, caption cut to 40 characters plus "...", and the rectangle,
// in parent client coordinates for child windows and in screen coordinates otherwise.
inline std::string Describe(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (HWND parent = GetParent(hwnd); parent && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  std::string text = TextOf(hwnd);
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return ClassOf(hwnd) + " \"" + text + "\" at (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Child rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // The RECT is passed as two POINTs, its top-left and bottom-right corners, so both are converted
  // in one call.
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Edges may touch: a child whose right edge equals the parent's client width still counts as
// inside.
inline bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// IntersectRect returns FALSE for an empty intersection; right and bottom edges are exclusive, so
// a control ending at x = 50 and one starting at 50 do not overlap.
inline bool Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != FALSE;
}

inline std::vector<HWND> VisibleChildren(HWND parent) {
  std::vector<HWND> children;
  // Direct children in Z order; hidden children are dropped here, so nothing beneath them is ever
  // checked.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child)) children.push_back(child);
  return children;
}

// The size of `text` drawn in `font`; `width` > 0 wraps at that width (the result may be wider when a
// word does not fit).
inline SIZE Measure(HWND hwnd, HFONT font, const std::string& text, UINT format, int width = 0) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  RECT r{0, 0, width > 0 ? width : 0, 0};
  // An empty text is measured as one space so the line height is still found; its width is zeroed
  // below, giving 0 x line height.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &r,
            format | DT_CALCRECT | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  if (text.empty()) r.right = 0;
  return {r.right - r.left, r.bottom - r.top};
}

inline HFONT FontOf(HWND hwnd) { return reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)); }

inline SIZE ClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return {r.right, r.bottom};
}

// A frame around a sibling: group box, static frame or rectangle, or a tab control around its page.
inline bool FramesSibling(HWND frame, HWND inner) {
  // Both rectangles are in the shared parent's client coordinates, so they compare directly.
  RECT outer = RectInParent(frame), rect = RectInParent(inner);
  LONG_PTR style = GetWindowLongPtrA(frame, GWL_STYLE);
  if (IsClass(frame, "Button") && (style & BS_TYPEMASK) == BS_GROUPBOX) return Contains(outer, rect);
  if (IsClass(frame, "Static")) {
    LONG_PTR type = style & SS_TYPEMASK;
    bool isFrame = type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME ||
                   type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT;
    return isFrame && Contains(outer, rect);
  }
  if (IsClass(frame, WC_TABCONTROLA)) {
    // TCM_ADJUSTRECT with FALSE shrinks the rectangle to the tab control's display area, so a page
    // counts as framed only when it lies below the tab row.
    SendMessageA(frame, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&outer));
    return Contains(outer, rect);
  }
  return false;
}

// One level only: each child against the parent's client rectangle, then every unordered pair once
// (j starts after i), skipping a pair when either one frames the other.
inline void CheckPlacement(HWND parent, std::vector<std::string>& problems) {
  SIZE client = ClientSize(parent);
  RECT area{0, 0, client.cx, client.cy};
  std::vector<HWND> children = VisibleChildren(parent);
  for (HWND child : children)
    if (!Contains(area, RectInParent(child)))
      problems.push_back(Describe(child) + " lies outside its parent's client area (" + std::to_string(client.cx) +
                         " x " + std::to_string(client.cy) + ")");
  for (size_t i = 0; i < children.size(); ++i)
    for (size_t j = i + 1; j < children.size(); ++j) {
      HWND a = children[i], b = children[j];
      if (!Overlap(RectInParent(a), RectInParent(b)) || FramesSibling(a, b) || FramesSibling(b, a)) continue;
      problems.push_back(Describe(a) + " overlaps " + Describe(b));
    }
}

inline void CheckStatic(HWND hwnd, std::vector<std::string>& problems) {
  LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE), type = style & SS_TYPEMASK;
  // Only text-drawing static types are measured; icon, bitmap, frame and owner-drawn statics
  // return here.
  if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
    return;
  if (style & SS_ELLIPSISMASK) return;  // shortened on purpose
  const std::string text = TextOf(hwnd);
  if (text.empty()) return;
  SIZE client = ClientSize(hwnd);
  // Without SS_NOPREFIX an ampersand marks a mnemonic and is not drawn, so the measurement drops
  // it too.
  UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  // Wrapping types are measured at the control's width and fail on height: text needing two
  // 16-pixel lines in a 100 x 16 label gives need.cy 32 > 16, reported; single-line types fail on
  // width.
  bool wraps = type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP;
  SIZE need = Measure(hwnd, FontOf(hwnd), text, format, wraps ? client.cx : 0);
  if (need.cx > client.cx || need.cy > client.cy)
    problems.push_back(Describe(hwnd) + ": its text needs " + std::to_string(need.cx) + " x " +
                       std::to_string(need.cy));
}

// Width of the picture a button shows beside its caption (image list or image), with its margins.
inline int ButtonPictureWidth(HWND hwnd) {
  // An image list set on the button is checked before a single icon; its icon width plus the
  // list's left and right margins is returned.
  BUTTON_IMAGELIST list{};
  if (SendMessageA(hwnd, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list)) && list.himl) {
    int w = 0, h = 0;
    ImageList_GetIconSize(list.himl, &w, &h);
    return w + list.margin.left + list.margin.right;
  }
  if (auto icon = reinterpret_cast<HICON>(SendMessageA(hwnd, BM_GETIMAGE, IMAGE_ICON, 0))) {
    ICONINFO info{};
    // GetIconInfo hands back new bitmaps the caller must delete; the colour bitmap's width is
    // used, or the mask's when there is none.
    if (GetIconInfo(icon, &info)) {
      BITMAP bm{};
      GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      return bm.bmWidth;
    }
  }
  // No image list and no icon: the caption alone decides the width.
  return 0;
}

inline void CheckButton(HWND hwnd, std::vector<std::string>& problems) {
  LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE), type = style & BS_TYPEMASK;
  const std::string text = TextOf(hwnd);
  // Owner-drawn buttons draw their own caption, and an empty caption has nothing to fit.
  if (text.empty() || type == BS_OWNERDRAW) return;
  SIZE client = ClientSize(hwnd);
  SIZE need = Measure(hwnd, FontOf(hwnd), text, 0, (style & BS_MULTILINE) ? client.cx : 0);
  int edge = GetSystemMetrics(SM_CXEDGE);
  // Fixed allowances are added to the measured caption; for a push button with SM_CXEDGE 2, a 50 x
  // 13 caption and no picture needs 50 + 2*(2+4) = 62 by 13 + 2*(2+1) = 19.
  if (type == BS_GROUPBOX) {
    need.cx += 2 * 8;  // the caption sits inside the frame's corners
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
             type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    // Check boxes and radio buttons also need the check mark's width beside the caption.
    need.cx += GetSystemMetrics(SM_CXMENUCHECK) + 4;
  } else {
    need.cx += ButtonPictureWidth(hwnd) + 2 * (edge + 4);
    need.cy += 2 * (edge + 1);
  }
  if (need.cx > client.cx || need.cy > client.cy)
    problems.push_back(Describe(hwnd) + ": its caption needs " + std::to_string(need.cx) + " x " +
                       std::to_string(need.cy));
}

inline void CheckTabs(HWND hwnd, std::vector<std::string>& problems) {
  SIZE client = ClientSize(hwnd);
  RECT area{0, 0, client.cx, client.cy};
  // Each caption plus 3 pixels a side must fit its tab's rectangle, and that rectangle must lie
  // wholly inside the control, so a tab pushed past the right edge fails even when wide enough.
  int count = static_cast<int>(SendMessageA(hwnd, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // Captions over 255 characters are cut by the buffer before measuring.
    item.cchTextMax = sizeof text;
    SendMessageA(hwnd, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    RECT r{};
    SendMessageA(hwnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    SIZE need = Measure(hwnd, FontOf(hwnd), text, 0);
    if (need.cx + 2 * 3 > r.right - r.left || !Contains(area, r))
      problems.push_back(Describe(hwnd) + ": tab \"" + text + "\" (" + std::to_string(r.right - r.left) +
                         " wide) does not show its caption, which needs " + std::to_string(need.cx));
  }
}

inline void CheckColumnHeaders(HWND list, std::vector<std::string>& problems) {
  auto header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  // No header window, or a hidden one, means no column captions show.
  if (!header || !IsWindowVisible(header)) return;
  SIZE client = ClientSize(list);
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(header, HDM_GETIMAGELIST, 0, 0));
  int count = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[256] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    RECT r{};
    SendMessageA(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    int picture = 0;
    // A column's picture counts only when its format asks for one and the header has an image
    // list.
    if ((item.fmt & HDF_IMAGE) && images) {
      int w = 0, h = 0;
      ImageList_GetIconSize(images, &w, &h);
      picture = w + 2 * 3;
    }
    SIZE need = Measure(header, FontOf(header), text, DT_NOPREFIX);
    // With SM_CXEDGE 2 the margin is 12, so a 40-pixel caption without picture needs a column at
    // least 52 wide.
    const int margin = 2 * 3 * GetSystemMetrics(SM_CXEDGE);
    if (need.cx + picture + margin > r.right - r.left)
      problems.push_back(Describe(list) + ": column \"" + text + "\" is " + std::to_string(r.right - r.left) +
                         " wide; its caption needs " + std::to_string(need.cx + picture + margin));
    // r is in header coordinates and is compared with the list's client width, so a column
    // reaching past the visible width is reported.
    if (r.right > client.cx)
      problems.push_back(Describe(list) + ": column \"" + text + "\" ends at " + std::to_string(r.right) +
                         ", past the list's client width " + std::to_string(client.cx));
  }
}

inline void CheckPicture(HWND hwnd, std::vector<std::string>& problems) {
  // dynamic_cast yields null for anything that is not a winui::Image, and then there is nothing to
  // check.
  auto* image = dynamic_cast<winui::Image*>(winui::Control::FromHandle(hwnd));
  if (!image) return;
  SIZE drawn = image->PictureSize(), client = ClientSize(hwnd);
  // A 0 x 0 picture size means nothing is drawn, so there is no size to compare.
  if (drawn.cx == 0 && drawn.cy == 0) return;
  // Sizes must match exactly; a picture drawn larger or smaller than the control is reported.
  if (drawn.cx != client.cx || drawn.cy != client.cy)
    problems.push_back(Describe(hwnd) + ": its picture is drawn at " + std::to_string(drawn.cx) + " x " +
                       std::to_string(drawn.cy) + " in a control of " + std::to_string(client.cx) + " x " +
                       std::to_string(client.cy));
}

inline void CheckScrollBars(HWND hwnd, std::vector<std::string>& problems) {
  LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  // Only bars whose style bit is set are examined; a bar whose info cannot be read is passed over.
  for (auto [bit, bar, name] : {std::tuple{WS_VSCROLL, SB_VERT, "vertical"}, std::tuple{WS_HSCROLL, SB_HORZ, "horizontal"}}) {
    if (!(style & bit)) continue;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    if (!GetScrollInfo(hwnd, bar, &info)) continue;
    // A page of 0 counts as 1; a bar has nothing to scroll when its whole range fits in one page:
    // nMin 0, nMax 9, nPage 10 give 10 <= 10, reported.
    const int page = static_cast<int>(std::max<UINT>(info.nPage, 1));
    if (info.nMax - info.nMin + 1 <= page)
      problems.push_back(Describe(hwnd) + " shows a " + name + " scroll bar with nothing to scroll");
  }
}

// Depth-first over visible windows: each child gets the checks for its class, then is walked
// itself, so nested controls such as tab pages are placed against their own parent.
inline void CheckTree(HWND parent, std::vector<std::string>& problems) {
  CheckPlacement(parent, problems);
  for (HWND child : VisibleChildren(parent)) {
    if (IsClass(child, "Static")) CheckStatic(child, problems);
    if (IsClass(child, "Button")) CheckButton(child, problems);
    if (IsClass(child, WC_TABCONTROLA)) CheckTabs(child, problems);
    if (IsClass(child, WC_LISTVIEWA)) CheckColumnHeaders(child, problems);
    CheckPicture(child, problems);
    CheckScrollBars(child, problems);
    CheckTree(child, problems);
  }
}

}  // namespace detail

// Every layout fault of the window's visible controls, one line each; empty when the layout is sound.
inline std::vector<std::string> Problems(HWND window) {
  std::vector<std::string> problems;
  // Checking starts at the window's children; the window itself is not measured.
  detail::CheckTree(window, problems);
  return problems;
}

inline std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  // Each problem on its own line, indented by two spaces, for appending to an assertion message;
  // no problems gives an empty string.
  for (const std::string& problem : problems) text += "\n  " + problem;
  return text;
}

}  // namespace layout_check
