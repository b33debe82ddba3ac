#include "Permissions.h"

#include "session/AppState.h"

bool HasPermission(quint32 bit) { return (App::Operator().permission & bit) != 0; }

Prompt::Message PermissionRefused()
{
    return {Prompt::Icon::Warning, QStringLiteral("权限不足"), QStringLiteral("你没有权限进行此操作")};
}
