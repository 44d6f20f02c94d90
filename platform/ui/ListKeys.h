#pragma once

class QComboBox;

namespace platform {

/// Enter and Escape in the open list of a drop-down box act on the list only: Enter takes the
/// entry under the cursor and Escape closes the list, as in any desktop list. Without this a
/// window-wide shortcut on the same key (a dialog's OK on Enter, its Cancel on Escape) would
/// fire first, closing the whole dialog from inside the list.
void keepListKeysInOpenList(QComboBox* box);

} // namespace platform
