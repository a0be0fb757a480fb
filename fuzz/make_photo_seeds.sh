#!/usr/bin/env bash
# Writes the photo metadata fuzzer's seeds, photos whose metadata exiftool writes as phones,
# 360° cameras and editors do: Photo Sphere XMP (whole, partial, inconsistent, out of range,
# not numbers), EXIF orientation beside it, XMP in a PNG. Run once and commit the result:
#   fuzz/make_photo_seeds.sh tests/fuzz-corpus/photo_metadata
# Needs exiftool (libimage-exiftool-perl) and vips (libvips-tools).
set -euo pipefail
out=${1:?usage: fuzz/make_photo_seeds.sh FOLDER}
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
vips black "$scratch/base.jpg" 8 4 --bands 3
vips black "$scratch/base.png" 8 4 --bands 3

# xmp NAME BASE GPANO-ELEMENTS: a photo with that XMP packet, written by exiftool.
xmp() {
  local name=$1 base=$2 body=$3
  cat >"$scratch/$name.xmp" <<XMP
<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>
<x:xmpmeta xmlns:x='adobe:ns:meta/'>
<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>
<rdf:Description rdf:about='' xmlns:GPano='http://ns.google.com/photos/1.0/panorama/'>
$body
</rdf:Description>
</rdf:RDF>
</x:xmpmeta>
<?xpacket end='w'?>
XMP
  cp "$scratch/$base" "$out/$name.${base##*.}"
  exiftool -q -overwrite_original "-xmp<=$scratch/$name.xmp" "$out/$name.${base##*.}"
}
sizes() {  # full width, full height, crop width, crop height, left, top
  printf '<GPano:FullPanoWidthPixels>%s</GPano:FullPanoWidthPixels>
<GPano:FullPanoHeightPixels>%s</GPano:FullPanoHeightPixels>
<GPano:CroppedAreaImageWidthPixels>%s</GPano:CroppedAreaImageWidthPixels>
<GPano:CroppedAreaImageHeightPixels>%s</GPano:CroppedAreaImageHeightPixels>
<GPano:CroppedAreaLeftPixels>%s</GPano:CroppedAreaLeftPixels>
<GPano:CroppedAreaTopPixels>%s</GPano:CroppedAreaTopPixels>' "$@"
}
proj='<GPano:ProjectionType>equirectangular</GPano:ProjectionType>'
xmp sphere base.jpg "$proj $(sizes 8 4 8 4 0 0) <GPano:PoseHeadingDegrees>90</GPano:PoseHeadingDegrees>"
xmp partial base.jpg "$proj $(sizes 7200 3600 4000 2000 860 800) <GPano:PoseHeadingDegrees>312.5</GPano:PoseHeadingDegrees>"
xmp crop-too-wide base.jpg "$proj $(sizes 100 50 200 50 0 0)"
xmp crop-outside base.jpg "$proj $(sizes 100 50 60 50 70 0)"
xmp huge base.jpg "$proj $(sizes 1e300 1e300 1e299 1e299 -1 0) <GPano:PoseHeadingDegrees>inf</GPano:PoseHeadingDegrees>"
xmp words base.jpg "$proj $(sizes wide tall 8 four 0 '') <GPano:PoseHeadingDegrees>north</GPano:PoseHeadingDegrees>"
xmp cylinder base.png "<GPano:ProjectionType>cylindrical</GPano:ProjectionType> $(sizes 16 4 8 4 4 0)"
xmp no-sizes base.jpg "$proj <GPano:PoseHeadingDegrees>-45</GPano:PoseHeadingDegrees>"

# The same sphere with the EXIF and IPTC that a phone writes beside it.
cp "$out/partial.jpg" "$out/partial-exif.jpg"
exiftool -q -overwrite_original -Orientation#=6 -Make=Phone -Model=Pano \
  -FocalLength=4.2 -FocalLengthIn35mmFormat=26 -DateTimeOriginal='2026:01:02 03:04:05' \
  -GPSLatitude=48.85 -GPSLongitude=2.35 -Keywords=hall -Keywords=north "$out/partial-exif.jpg"
# No metadata at all.
cp "$scratch/base.jpg" "$out/plain.jpg"
# A lens given by its focal length and the sensor's resolution, as cameras without a 35 mm
# figure write it, and one given in numbers no lens has.
cp "$scratch/base.jpg" "$out/sensor.jpg"
exiftool -q -overwrite_original -FocalLength=4.2 -FocalPlaneXResolution=1600 \
  -FocalPlaneYResolution=1600 -FocalPlaneResolutionUnit=cm -ExifImageWidth=4000 \
  -ExifImageHeight=3000 -Orientation#=8 "$out/sensor.jpg"
cp "$scratch/base.jpg" "$out/lens-nonsense.jpg"
exiftool -q -overwrite_original -FocalLength=0.0001 -FocalPlaneXResolution=0.00001 \
  -FocalPlaneResolutionUnit=5 -FocalLengthIn35mmFormat=0 "$out/lens-nonsense.jpg"
