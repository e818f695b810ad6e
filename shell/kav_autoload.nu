# kav in every new interactive nushell, from nushell's vendor autoload
# folder, where the install puts this file as kav.nu: nushell sources each
# file there, and this one uses the module kav.nu of the same install
# (share/kav/kav.nu), so that it leaves the command kav and nothing else.
use ../../../kav/kav.nu
