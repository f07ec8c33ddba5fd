#!/bin/sh
# Sets this computer up as the counting server of a hall: installs Debian's
# PostgreSQL, lets the stations of the local network in with scram-sha-256
# passwords over TLS (Debian's own certificate), creates the organiser's login
# and prints what the organiser and the stations need.
#
#   sudo ./scripts/lan-server.sh                 set up (again); keeps a password already set
#   sudo ./scripts/lan-server.sh --new-password  gives the organiser a new password
set -eu

new_password=0
for a in "$@"; do
  case "$a" in
    --new-password) new_password=1 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown option: $a" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" != "0" ]; then
  exec sudo "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)

missing=""
for p in postgresql ssl-cert; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# Debian's own certificate for this machine (made by ssl-cert).
if [ ! -s /etc/ssl/certs/ssl-cert-snakeoil.pem ] || [ ! -s /etc/ssl/private/ssl-cert-snakeoil.key ]; then
  make-ssl-cert generate-default-snakeoil --force-overwrite
fi
adduser postgres ssl-cert >/dev/null 2>&1 || true

version=$(pg_lsclusters -h | awk '$2 == "main" { print $1; exit }')
if [ -z "$version" ]; then
  version=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
  pg_createcluster "$version" main
fi
port=$(pg_lsclusters -h | awk -v v="$version" '$1 == v && $2 == "main" { print $3 }')

pg_conftool "$version" main set listen_addresses '*'
pg_conftool "$version" main set password_encryption scram-sha-256
pg_conftool "$version" main set ssl on
pg_conftool "$version" main set ssl_cert_file /etc/ssl/certs/ssl-cert-snakeoil.pem
pg_conftool "$version" main set ssl_key_file /etc/ssl/private/ssl-cert-snakeoil.key

# Only the counting logins, only from the networks this computer is on, only
# encrypted and with a password.
hba=/etc/postgresql/$version/main/pg_hba.conf
begin="# qiming-vote: begin"
end="# qiming-vote: end"
tmp=$(mktemp)
awk -v b="$begin" -v e="$end" '$0 == b { skip = 1 } !skip { print } $0 == e { skip = 0 }' "$hba" > "$tmp"
{
  echo "$begin"
  echo "hostssl all +qm_users samenet scram-sha-256"
  echo "hostssl all +qm_users 127.0.0.1/32 scram-sha-256"
  echo "hostssl all +qm_users ::1/128 scram-sha-256"
  echo "$end"
} >> "$tmp"
cat "$tmp" > "$hba"
rm -f "$tmp"

if systemctl is-system-running >/dev/null 2>&1 || [ -d /run/systemd/system ]; then
  systemctl enable "postgresql@$version-main" >/dev/null 2>&1 || true
  systemctl restart "postgresql@$version-main"
else
  pg_ctlcluster "$version" main restart || pg_ctlcluster "$version" main start
fi

runuser -u postgres -- psql -X -q -p "$port" -d postgres -v ON_ERROR_STOP=1 -f "$here/lan-server.sql"

password=""
has_password=$(runuser -u postgres -- psql -X -At -p "$port" -d postgres \
  -c "select rolpassword is not null from pg_authid where rolname = 'qm_organiser'")
if [ "$has_password" != "t" ] || [ "$new_password" = "1" ]; then
  # A new random password, handed to psql on its input (never on a command line).
  password=$(head -c 18 /dev/urandom | base64 | tr '+/' 'xy')
  printf "alter role qm_organiser password '%s';\n" "$password" |
    runuser -u postgres -- psql -X -q -p "$port" -d postgres -v ON_ERROR_STOP=1
fi

addresses=$(hostname -I 2>/dev/null || true)
echo
echo "计票服务器已就绪（PostgreSQL $version，端口 $port，加密连接，密码登录）。"
echo "服务器地址：${addresses:-（请查看本机的局域网地址）}"
echo "端口：$port"
echo "组织者登录名：qm_organiser"
if [ -n "$password" ]; then
  echo "组织者密码：$password"
  echo "（请记下这个密码，它不会再显示；忘记时用 --new-password 重新设置。）"
else
  echo "组织者密码：不变（需要新密码时加 --new-password 再运行一次）。"
fi
echo
echo "组织者在程序中选“系统 → 联网计票”，用以上地址、端口和密码在服务器上创建选举，"
echo "并为每个计票点设置名称和密码。各计票点加入时需要：服务器地址、端口、选举名称、计票点名称和密码。"
