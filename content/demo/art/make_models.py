#!/usr/bin/env python3
"""Writes the demo's characters as rigged, animated glTF 2.0 models with their textures.

Each character is boxes on a skeleton (hips, spine "Bip001 Spine1", head, arms and hands, the
weapon bone "Bip001 Prop1" in the right hand, legs); every box is skinned wholly to its bone and
coloured by a row of the character's texture. The clips are named after the animator states that
play them (stand, run, pg1, behit, die, ...). Run it again after changing it:

    python3 content/demo/art/make_models.py
"""
import base64
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(rows):
    """An RGBA picture, one colour per row (8 pixels wide), top row first."""
    raw = b""
    for colour in rows:
        raw += b"\0" + bytes(colour) * 8
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", 8, len(rows), 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def quat(axis, degrees):
    s = math.sin(math.radians(degrees) / 2)
    return [axis[0] * s, axis[1] * s, axis[2] * s, math.cos(math.radians(degrees) / 2)]


X, Z = (1, 0, 0), (0, 0, 1)


def character(name, scale, colours, stride):
    """scale: (width, height, depth) factors; colours: RGBA rows (skin, cloth, trousers, metal)."""
    w, h, d = scale
    # name, parent, offset from the parent, box size, texture row, box below the bone (limbs)
    parts = [
        ("Hips", None, (0, 0.95 * h, 0), (0.42 * w, 0.22 * h, 0.26 * d), 2, False),
        ("Bip001 Spine1", "Hips", (0, 0.12 * h, 0), (0.46 * w, 0.5 * h, 0.28 * d), 1, False),
        ("Head", "Bip001 Spine1", (0, 0.52 * h, 0), (0.3 * w, 0.3 * h, 0.3 * d), 0, False),
        ("ArmL", "Bip001 Spine1", (0.3 * w, 0.48 * h, 0), (0.13 * w, 0.42 * h, 0.13 * d), 1, True),
        ("HandL", "ArmL", (0, -0.44 * h, 0), (0.11 * w, 0.11 * h, 0.11 * d), 0, True),
        ("ArmR", "Bip001 Spine1", (-0.3 * w, 0.48 * h, 0), (0.13 * w, 0.42 * h, 0.13 * d), 1, True),
        ("HandR", "ArmR", (0, -0.44 * h, 0), (0.11 * w, 0.11 * h, 0.11 * d), 0, True),
        ("Bip001 Prop1", "HandR", (0, -0.05 * h, 0.05), (0.04, 0.04, 0.04), 3, False),
        ("LegL", "Hips", (0.12 * w, -0.08 * h, 0), (0.16 * w, 0.85 * h, 0.16 * d), 2, True),
        ("LegR", "Hips", (-0.12 * w, -0.08 * h, 0), (0.16 * w, 0.85 * h, 0.16 * d), 2, True),
    ]
    index = {p[0]: i for i, p in enumerate(parts)}
    world = []
    positions, normals, uvs, joints, weights, indices = [], [], [], [], [], []
    rows = len(colours)
    for i, (pname, parent, offset, box, row, below) in enumerate(parts):
        origin = [a + b for a, b in zip(world[index[parent]] if parent else (0, 0, 0), offset)]
        world.append(origin)
        centre = [origin[0], origin[1] - box[1] / 2 if below else origin[1] + box[1] / 2, origin[2]]
        v = (row + 0.5) / rows
        for axis in range(3):
            for sign in (-1, 1):
                n = [0, 0, 0]
                n[axis] = sign
                u_axis, v_axis = (axis + 1) % 3, (axis + 2) % 3
                base = len(positions)
                for corner in range(4):
                    q = [n[0] * 0.5, n[1] * 0.5, n[2] * 0.5]
                    q[u_axis] = 0.5 if corner & 1 else -0.5
                    q[v_axis] = 0.5 if corner & 2 else -0.5
                    positions.append([centre[k] + q[k] * box[k] for k in range(3)])
                    normals.append(n)
                    uvs.append([0.5, 1 - v])
                    joints.append([i, 0, 0, 0])
                    weights.append([1.0, 0, 0, 0])
                # Counter-clockwise seen from outside, as glTF's front faces are.
                if sign * (1 if (u_axis - axis) % 3 == 1 else -1) > 0:
                    indices += [base, base + 1, base + 3, base, base + 3, base + 2]
                else:
                    indices += [base, base + 3, base + 1, base, base + 2, base + 3]

    clips = {}
    def clip(cname, length, channels):
        clips[cname] = (length, channels)
    swing = lambda bone, amp, length, phase=0: (bone, "rotation", [
        (t * length / 4, quat(X, amp * math.sin(2 * math.pi * (t / 4 + phase)))) for t in range(5)])
    clip("stand", 2.0, [(index["Bip001 Spine1"], "rotation", [(0, quat(X, 0)), (1, quat(X, 3)), (2, quat(X, 0))])])
    clip("idle", 3.0, [(index["Head"], "rotation", [(0, quat((0, 1, 0), 0)), (1.5, quat((0, 1, 0), 25)), (3, quat((0, 1, 0), 0))])])
    clip("ready", 1.0, [(index["ArmR"], "rotation", [(0, quat(X, -40)), (0.5, quat(X, -50)), (1, quat(X, -40))])])
    run = [swing(index["ArmL"], 40, stride), swing(index["ArmR"], 40, stride, 0.5),
           swing(index["LegL"], 35, stride, 0.5), swing(index["LegR"], 35, stride)]
    clip("run", stride, [(b, p, [(t, v) for t, v in keys]) for b, p, keys in run])
    # Attacks: the weapon arm rises behind and strikes forward and down.
    for aname, length in (("pg1", 0.6), ("pg2", 0.7), ("pg3", 0.9), ("attack", 0.8), ("skill1", 1.0),
                          ("skill2", 1.2), ("skill3", 1.0), ("skill4", 0.9), ("angry", 1.4)):
        clip(aname, length, [
            (index["ArmR"], "rotation", [(0, quat(X, 0)), (length * 0.35, quat(X, 150)), (length * 0.5, quat(X, -70)),
                                         (length, quat(X, 0))]),
            (index["Bip001 Spine1"], "rotation", [(0, quat(X, 0)), (length * 0.5, quat(X, 15)), (length, quat(X, 0))]),
        ])
    clip("behit", 0.5, [(index["Bip001 Spine1"], "rotation", [(0, quat(X, 0)), (0.15, quat(X, -25)), (0.5, quat(X, 0))])])
    fall = lambda length: [(index["Hips"], "rotation", [(0, quat(X, 0)), (length * 0.6, quat(X, -85)), (length, quat(X, -90))]),
                           (index["Hips"], "translation", [(0, [0, 0.95 * h, 0]), (length, [0, 0.2 * h, 0])])]
    clip("die", 1.2, fall(1.2))
    clip("knockdown", 1.0, fall(1.0))
    clip("getup", 0.8, [(index["Hips"], "rotation", [(0, quat(X, -90)), (0.8, quat(X, 0))]),
                        (index["Hips"], "translation", [(0, [0, 0.2 * h, 0]), (0.8, [0, 0.95 * h, 0])])])
    clip("born", 1.0, [(index["Hips"], "scale", [(0, [0.01, 0.01, 0.01]), (1.0, [1, 1, 1])])])

    # ---- the buffer and the document
    buf = bytearray()
    views, accessors = [], []
    def add(values, fmt, kind, component, count, minmax=None):
        while len(buf) % 4:
            buf.append(0)
        start = len(buf)
        for v in values:
            buf.extend(struct.pack("<" + fmt, *(v if isinstance(v, (list, tuple)) else [v])))
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(buf) - start})
        a = {"bufferView": len(views) - 1, "componentType": component, "count": count, "type": kind}
        if minmax:
            a["min"], a["max"] = minmax
        accessors.append(a)
        return len(accessors) - 1
    lo = [min(p[k] for p in positions) for k in range(3)]
    hi = [max(p[k] for p in positions) for k in range(3)]
    pos = add(positions, "3f", "VEC3", 5126, len(positions), (lo, hi))
    nor = add(normals, "3f", "VEC3", 5126, len(normals))
    uv = add(uvs, "2f", "VEC2", 5126, len(uvs))
    jnt = add(joints, "4B", "VEC4", 5121, len(joints))
    wgt = add(weights, "4f", "VEC4", 5126, len(weights))
    idx = add(indices, "H", "SCALAR", 5123, len(indices))
    ibm = add([[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -o[0], -o[1], -o[2], 1] for o in world], "16f", "MAT4", 5126,
              len(world))
    animations = []
    for cname, (length, channels) in clips.items():
        samplers, targets = [], []
        for bone, path, keys in channels:
            times = [t for t, _ in keys]
            width = {"rotation": 4}.get(path, 3)
            ti = add(times, "f", "SCALAR", 5126, len(times), ([min(times)], [max(times)]))
            vi = add([v for _, v in keys], "%df" % width, "VEC4" if width == 4 else "VEC3", 5126, len(keys))
            samplers.append({"input": ti, "output": vi, "interpolation": "LINEAR"})
            targets.append({"sampler": len(samplers) - 1, "target": {"node": bone, "path": path}})
        animations.append({"name": cname, "channels": targets, "samplers": samplers})

    nodes = []
    for i, (pname, parent, offset, _, _, _) in enumerate(parts):
        node = {"name": pname, "translation": list(offset)}
        children = [j for j, p in enumerate(parts) if p[1] == pname]
        if children:
            node["children"] = children
        nodes.append(node)
    nodes.append({"name": name + "_mesh", "mesh": 0, "skin": 0})
    doc = {
        "asset": {"version": "2.0", "generator": "content/demo/art/make_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, len(nodes) - 1]}],
        "nodes": nodes,
        "meshes": [{"name": name, "primitives": [{"attributes": {"POSITION": pos, "NORMAL": nor, "TEXCOORD_0": uv,
                                                                "JOINTS_0": jnt, "WEIGHTS_0": wgt},
                                                 "indices": idx, "material": 0}]}],
        "skins": [{"joints": list(range(len(parts))), "inverseBindMatrices": ibm}],
        "materials": [{"name": name, "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9986}],
        "images": [{"uri": name + ".png"}],
        "animations": animations,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(buf),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(buf)).decode()}],
    }
    with open(os.path.join(HERE, name + ".gltf"), "w") as f:
        json.dump(doc, f, separators=(",", ":"))
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(png(colours))


# Rows: skin, cloth, trousers, metal. The templates' colours tint them.
character("hero", (1, 1, 1), [(255, 214, 180, 255), (235, 235, 255, 255), (120, 110, 150, 255), (220, 220, 230, 255)], 0.8)
character("wolf", (1.5, 0.7, 1.6), [(200, 200, 205, 255), (150, 150, 160, 255), (110, 110, 120, 255), (240, 240, 240, 255)], 0.6)
character("goblin", (1.3, 0.8, 1.2), [(140, 200, 110, 255), (170, 130, 90, 255), (110, 90, 60, 255), (150, 150, 150, 255)], 0.7)
