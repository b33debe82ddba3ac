/*
 * Gives the abstract connection class its one out-of-line destructor.
 */
#include "DBBase.h"

// Doesn't close m_db: Close() is pure here, so derived destructors must.
CDBBase::~CDBBase() = default;
