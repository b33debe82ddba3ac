#pragma once
#include "session/Permissions.h"

// The permission test of a command, as screens make it: a refusal is shown
// and the command does nothing.
bool CheckPermission(quint32 bit);
