#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "network/server_connection.h"

namespace qm {

inline const QString kNetworkTitle = QStringLiteral("联网计票");

// What the window does for the network dialog.
class NetworkDialogHost {
 public:
  virtual ~NetworkDialogHost() = default;
  // Creates the election on the server from this computer's list (as the
  // organiser) or joins it as a station; the message to show when it failed.
  virtual QString connectNetwork(bool organiser, const ServerAddress& address,
                                 const QString& station, const QString& password) = 0;
  // Adds a station with its password (the organiser only).
  virtual QString addNetworkStation(const QString& name, const QString& password) = 0;
  virtual void disconnectNetwork() = 0;
  virtual QString networkStatusText() const = 0;
};

// 系统 → 联网计票: the organiser creates the election on the server and adds
// the stations; a station joins. Passwords are typed here each time and kept
// nowhere on disk.
class NetworkDialog : public QDialog {
  Q_OBJECT
 public:
  struct Stored {
    bool organiser = false;
    ServerAddress address;
    QString station;
  };
  NetworkDialog(NetworkDialogHost& host, const Stored& stored, QWidget* parent = nullptr);

  QComboBox* roleBox = nullptr;
  QLineEdit* hostEdit = nullptr;
  QSpinBox* portBox = nullptr;
  QLineEdit* electionEdit = nullptr;
  QLineEdit* stationEdit = nullptr;
  QLineEdit* passwordEdit = nullptr;
  QPushButton* connectButton = nullptr;
  QPushButton* disconnectButton = nullptr;
  QLineEdit* newStationEdit = nullptr;
  QLineEdit* newStationPasswordEdit = nullptr;
  QPushButton* addStationButton = nullptr;
  QLabel* statusLabel = nullptr;

  void refresh();

 private:
  NetworkDialogHost& host_;
};

}  // namespace qm
