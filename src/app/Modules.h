#pragma once
#include "shell/CVellumstackDlg.h"

class CartState;

// The one table of what the main window's commands open: each subsystem's
// pages and dialogs are listed here, nowhere else. The counter pages and the
// cart window share `carts`, which must outlive the window.
CVellumstackDlg::ModuleTable ProgramModules(CartState& carts);

// After the start-up login (not after a later change of operator): the
// reminders window, when the settings ask for it at start.
void RemindAtStart(CVellumstackDlg& window);
