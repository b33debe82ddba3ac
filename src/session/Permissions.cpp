#include "Permissions.h"

#include "session/AppState.h"
#include "platform/Prompt.h"

bool HasPermission(quint32 bit) { return (App::Operator().permission & bit) != 0; }

bool CheckPermission(quint32 bit)
{
    if (HasPermission(bit))
        return true;
    Prompt::Warning(QStringLiteral("你没有权限进行此操作"), QStringLiteral("权限不足"));
    return false;
}
