/*
 * Builds the exception for database failures, keeping the message both as UTF-8 for what() and as
 * a QString.
 */
#include "platform/db/dberror.h"

#include <utility>

namespace velorin::db {

DbError::DbError(const QString& serverText, const QString& sqlState, ConnectionProblem problem)
    : std::runtime_error(serverText.toStdString()),
      m_text(serverText),
      m_sqlState(sqlState),
      m_problem(std::move(problem)) {}

}  // namespace velorin::db
