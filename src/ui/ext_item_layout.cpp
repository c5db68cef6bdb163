/*
 * Plain geometry and flag arithmetic for one list entry, with results in the coordinates of the
 * rectangle passed in.
 */
#include "ui/ext_item_layout.h"

namespace fw {

ExtItemDrawPlan PlanExtItemDraw(unsigned action, unsigned state) {
  const bool redraw = (action & (kActionDrawEntire | kActionSelect)) != 0;
  const bool selected = (state & kStateSelected) != 0;
  ExtItemDrawPlan plan;
  // Selecting an entry gives only the selected look, deselecting it only the unselected one.
  plan.unselectedLook = redraw && ((action & kActionDrawEntire) != 0 || !selected);
  plan.selectedLook = redraw && selected;
  return plan;
}

ItemPoint ExtItemIconOrigin(const ItemRect& item) { return {item.left + 2, item.top + 2}; }

ItemRect ExtItemSelectedGround(const ItemRect& item) {
  return {item.left + 1, item.top + 1, item.right - 1, item.bottom - 1};
}

ItemRect ExtItemTextRect(const ItemRect& item) {
  const ItemRect text{item.left + 40 + 2, item.top + 2, item.right - 2, item.bottom - 2};
  // An entry of 0,0,100,40 gives 42,2,98,38 above and 44,12,100,48 here.
  return {text.left + 2, text.top + 10, text.right + 2, text.bottom + 10};
}

}  // namespace fw
