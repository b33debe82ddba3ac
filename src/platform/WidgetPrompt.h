#pragma once
#include "Prompt.h"

// Shows the program's message boxes over the active window. Calls from a
// worker thread are carried over to the interface thread and wait there.
class WidgetPrompt : public Prompt::Service {
public:
    Prompt::Answer Show(Prompt::Icon icon, const QString& title, const QString& text, bool question) override;
};
