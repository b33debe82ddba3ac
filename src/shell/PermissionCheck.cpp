/*
 * Turns a failed permission test into a shown refusal and false.
 */
#include "PermissionCheck.h"

#include "platform/Prompt.h"

bool CheckPermission(quint32 bit)
{
    if (HasPermission(bit))
        return true;
    Prompt::Show(PermissionRefused());
    return false;
}
