#pragma once
#include <QDialog>

class QLineEdit;

// "当前用户密码修改": the logged-in operator changes his own password.
class CDlgChangePwd : public QDialog {
    Q_OBJECT
public:
    explicit CDlgChangePwd(QWidget* parent = nullptr);

private:
    void OnConfirm();

    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
};
