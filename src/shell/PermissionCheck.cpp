#include "PermissionCheck.h"

bool CheckPermission(quint32 bit)
{
    if (HasPermission(bit))
        return true;
    Prompt::Show(PermissionRefused());
    return false;
}
