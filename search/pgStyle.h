#pragma once

/// The style of one search call.
enum pgStyle {
    pgSingle = 0,    ///< list only: no word-search panel, search button or search menu item
    pgWordSearch = 1 ///< list with the word-search panel
};
