#include "platform/db/dberror.h"

namespace velorin::db {

DbError::DbError(const QString& serverText, const QString& sqlState)
    : std::runtime_error(serverText.toStdString()), m_text(serverText), m_sqlState(sqlState) {}

}  // namespace velorin::db
