#pragma once
#include "shell/CVellumstackDlg.h"

// The one table of what the main window's commands open: each subsystem's
// pages and dialogs are listed here, nowhere else.
CVellumstackDlg::ModuleTable ProgramModules();
