/*
 * Tests the current operator's permission mask at each call and words the refusal.
 */
#include "Permissions.h"

#include "session/AppState.h"

bool HasPermission(quint32 bit) { return (App::Operator().permission & bit) != 0; }

Notice PermissionRefused()
{
    return Notice::Refusal(QStringLiteral("你没有权限进行此操作"), QStringLiteral("权限不足"));
}
