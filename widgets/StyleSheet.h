#pragma once
#include <QString>

// The application stylesheet, built once at start-up from the brand palette.
class StyleSheet {
public:
    static QString Build();
};
