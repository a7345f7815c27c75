"""Every network of a Tarnwell.mmdb with its whole record, one line each
("network<TAB>the record as JSON"), for another writer to write the same
records (bench/mmdb_perl_writer.pl). IPv4 is
given at its own lengths; the blocks that carry IPv4 inside IPv6 and
Teredo are left out, for the other writer's own aliases to fill.

Usage: python3 bench/mmdb_networks.py Tarnwell.mmdb > networks.tsv
"""
import ipaddress
import json
import sys

import maxminddb

LEFT_OUT = [ipaddress.ip_network(n) for n in ("::ffff:0:0/96", "64:ff9b::/96", "2002::/16", "2001::/32")]


def main(path):
    with open(path, "rb") as file:
        image = file.read()
    reader = maxminddb.open_database(path)
    metadata = reader.metadata()
    count, size = metadata.node_count, metadata.record_size
    width = size * 2 // 8

    def records(node):
        at = node * width
        if size == 24:
            return int.from_bytes(image[at:at + 3], "big"), int.from_bytes(image[at + 3:at + 6], "big")
        if size == 28:
            middle = image[at + 3]
            return ((middle >> 4) << 24 | int.from_bytes(image[at:at + 3], "big"),
                    (middle & 15) << 24 | int.from_bytes(image[at + 4:at + 7], "big"))
        return int.from_bytes(image[at:at + 4], "big"), int.from_bytes(image[at + 4:at + 8], "big")

    out = sys.stdout
    stack = [(0, 0, 0)]
    while stack:
        node, prefix, depth = stack.pop()
        for bit, record in enumerate(records(node)):
            here = prefix | (bit << (127 - depth))
            network = ipaddress.IPv6Network((here, depth + 1))
            if any(network.subnet_of(block) for block in LEFT_OUT):
                continue
            if record < count:
                stack.append((record, here, depth + 1))
            elif record > count:
                if here >> 32 == 0 and depth + 1 >= 96:
                    shown = ipaddress.IPv4Network((here & 0xFFFFFFFF, depth + 1 - 96))
                else:
                    shown = network
                record = reader.get(str(shown.network_address))
                out.write(f"{shown}\t{json.dumps(record, ensure_ascii=False, separators=(',', ':'))}\n")


if __name__ == "__main__":
    main(sys.argv[1])
