/*
 * Builds the form with which a computer creates or joins an election on the server, and leaves the
 * actual work to the NetworkDialogHost it was given. The chosen role decides the labels, whether
 * the station group is enabled and which login is used. A button reads the fields at the moment of
 * the click, calls the host and puts the outcome in the shared status label, where an empty error
 * text means success. The label therefore shows the latest outcome until another action or
 * refresh() replaces it.
 */
#include "network/network_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "network/election_server.h"

namespace qm {

// The host is kept by reference and must outlive the dialog. The stored values fill every
// connection field except the password.
NetworkDialog::NetworkDialog(NetworkDialogHost& host, const Stored& stored, QWidget* parent)
    : QDialog(parent), host_(host) {
  setWindowTitle(kNetworkTitle);
  setObjectName(QStringLiteral("networkDialog"));
  auto* form = new QFormLayout;
  roleBox = new QComboBox(this);
  roleBox->setObjectName(QStringLiteral("roleBox"));
  // The order counts: index 1 means organiser here and in both handlers below, so a role put in
  // front would shift the meaning.
  roleBox->addItems(
      {QStringLiteral("计票点（加入选举）"), QStringLiteral("组织者（在服务器上创建选举）")});
  roleBox->setCurrentIndex(stored.organiser ? 1 : 0);
  hostEdit = new QLineEdit(stored.address.host, this);
  hostEdit->setObjectName(QStringLiteral("hostEdit"));
  portBox = new QSpinBox(this);
  portBox->setObjectName(QStringLiteral("portBox"));
  // The range must come before the value: a spin box starts with a maximum of 99, so 5432 set
  // first would be cut to 99. A stored port of 0 or less falls back to 5432.
  portBox->setRange(1, 65535);
  portBox->setValue(stored.address.port > 0 ? stored.address.port : 5432);
  electionEdit = new QLineEdit(stored.address.election, this);
  electionEdit->setObjectName(QStringLiteral("electionEdit"));
  stationEdit = new QLineEdit(stored.station, this);
  stationEdit->setObjectName(QStringLiteral("stationEdit"));
  passwordEdit = new QLineEdit(this);
  passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
  passwordEdit->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("身份："), roleBox);
  form->addRow(QStringLiteral("服务器地址："), hostEdit);
  form->addRow(QStringLiteral("端口："), portBox);
  form->addRow(QStringLiteral("选举名称："), electionEdit);
  form->addRow(QStringLiteral("本站名称："), stationEdit);
  // Left without text here, because roleChanged fills it in for the chosen role.
  auto* passwordLabel = new QLabel(this);
  form->addRow(passwordLabel, passwordEdit);

  connectButton = new QPushButton(this);
  connectButton->setObjectName(QStringLiteral("connectButton"));
  disconnectButton = new QPushButton(QStringLiteral("断开"), this);
  disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(connectButton);
  buttons->addWidget(disconnectButton);

  auto* stations = new QGroupBox(QStringLiteral("添加计票点（组织者）"), this);
  auto* stationForm = new QFormLayout(stations);
  newStationEdit = new QLineEdit(stations);
  newStationEdit->setObjectName(QStringLiteral("newStationEdit"));
  newStationPasswordEdit = new QLineEdit(stations);
  newStationPasswordEdit->setObjectName(QStringLiteral("newStationPasswordEdit"));
  newStationPasswordEdit->setEchoMode(QLineEdit::Password);
  addStationButton = new QPushButton(QStringLiteral("添加计票点"), stations);
  addStationButton->setObjectName(QStringLiteral("addStationButton"));
  stationForm->addRow(QStringLiteral("计票点名称："), newStationEdit);
  stationForm->addRow(QStringLiteral("计票点密码："), newStationPasswordEdit);
  stationForm->addRow(QString(), addStationButton);

  statusLabel = new QLabel(this);
  statusLabel->setObjectName(QStringLiteral("statusLabel"));
  statusLabel->setWordWrap(true);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(stations);
  layout->addWidget(statusLabel);
  layout->addWidget(close);

  // Copies the local pointers passwordLabel and stations. Both widgets belong to the dialog, so
  // they are still there when the role changes after the constructor has returned.
  auto roleChanged = [=, this] {
    const bool organiser = roleBox->currentIndex() == 1;
    passwordLabel->setText(organiser ? QStringLiteral("组织者密码：")
                                     : QStringLiteral("本站密码："));
    connectButton->setText(organiser ? QStringLiteral("在服务器上创建选举")
                                     : QStringLiteral("加入选举"));
    stations->setEnabled(organiser);
  };
  connect(roleBox, &QComboBox::currentIndexChanged, this, roleChanged);
  // The signal fires only on a later change, so the stored role has to be applied once by hand.
  roleChanged();

  connect(connectButton, &QPushButton::clicked, this, [this] {
    const bool organiser = roleBox->currentIndex() == 1;
    const QString station = stationEdit->text().trimmed();
    // The organiser has one fixed login, while a station's is derived from the election and
    // station names. Both are trimmed first, so that a stray space does not lead to a different
    // login.
    const ServerAddress a{
        hostEdit->text().trimmed(), portBox->value(), electionEdit->text().trimmed(),
        organiser ? kOrganiserLogin : StationLogin(electionEdit->text().trimmed(), station)};
    // The password is not checked here; an empty one goes on to the host.
    if (a.host.isEmpty() || a.election.isEmpty() || station.isEmpty()) {
      statusLabel->setText(QStringLiteral("请填写服务器地址、选举名称和本站名称。"));
      return;
    }
    const QString error = host_.connectNetwork(organiser, a, station, passwordEdit->text());
    // Cleared after success and failure alike, so another attempt needs the password typed again.
    passwordEdit->clear();
    statusLabel->setText(error.isEmpty() ? host_.networkStatusText() : error);
  });
  connect(disconnectButton, &QPushButton::clicked, this, [this] {
    host_.disconnectNetwork();
    refresh();
  });
  connect(addStationButton, &QPushButton::clicked, this, [this] {
    const QString error =
        host_.addNetworkStation(newStationEdit->text().trimmed(), newStationPasswordEdit->text());
    // The password goes in either case, but the name stays after a failure so that it can be
    // corrected. Passwords are passed on untrimmed, since spaces may be part of them.
    newStationPasswordEdit->clear();
    if (error.isEmpty()) {
      statusLabel->setText(
          QStringLiteral("已添加计票点“%1”。").arg(newStationEdit->text().trimmed()));
      newStationEdit->clear();
    } else {
      statusLabel->setText(error);
    }
  });
  refresh();
}

void NetworkDialog::refresh() {
  statusLabel->setText(host_.networkStatusText());
}

}  // namespace qm
