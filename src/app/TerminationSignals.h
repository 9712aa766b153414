#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program the normal way (libraries saved and closed): the
// signal handler only writes to a pipe, which the main loop reads.
class TerminationSignals : public QObject
{
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
