"""The project document of a translated page, in the form the editor reads and writes."""

BASE_IMAGE_ID = "editor-image"


def build(file_name, image_path, width, height, target_lang, text_nodes):
    base_image = {
        "tag": "Image",
        "id": BASE_IMAGE_ID,
        "name": file_name,
        "url": image_path,
        "x": 0, "y": 0, "width": width, "height": height,
        "editable": False,
        "draggable": False,
        "hittable": True,
        "locked": True,
    }
    document = {"version": 1, "fileName": file_name, "sourceImageUrl": image_path}
    if target_lang:
        document["targetLang"] = target_lang
    document["document"] = {
        "width": width,
        "height": height,
        "clipContent": True,
        "showRulers": False,
        "backgroundType": "color",
        "backgroundColor": "transparent",
        "backgroundImageUrl": "",
    }
    document["canvas"] = {
        "tag": "Frame",
        "id": "editor-page",
        "x": 0, "y": 0, "width": width, "height": height,
        "fill": "transparent",
        "overflow": "hide",
        "hitSelf": True,
        "hitChildren": True,
        "editable": False,
        "children": [base_image] + list(text_nodes),
    }
    return document
